#pragma once
// The settings sliders: their mapping between integer positions and real values along a
// square-law curve, and their label texts. Pure functions over positions; no toolkit.

#include <cstdint>
#include <string>
#include <string_view>

// Every slider keeps the scroll bar's default range.
inline constexpr int32_t kBarMin = 0;
inline constexpr int32_t kBarMax = 32767;

// The value that a slider position stands for: lo + t^curve x (hi - lo).
double GetBarValue(int32_t position, double lo, double hi, double curve, int32_t min = kBarMin,
                   int32_t max = kBarMax);

// The position that stands for value (the arithmetic of SetBarValue). A value outside
// lo..hi, or not a number, gives the nearer end (lo for not a number).
int32_t BarPositionFor(double value, double lo, double hi, double curve, int32_t min = kBarMin,
                       int32_t max = kBarMax);

// One settings slider with its label.
struct SliderScale {
  std::string_view Name;   // the scroll bar, e.g. "scrIntegStep"
  std::string_view Label;  // its label, e.g. "lblInteg"
  double lo = 0;           // lo, hi and curve: the arguments of GetBarValue, as the
  double hi = 0;           // design names them
  double curve = 0;
  std::string_view Prefix;         // label text before the value
  int Decimals = 0;                // the value is shown rounded to this many places
  std::string_view Suffix;         // label text after the value
  std::string_view DesignCaption;  // what the label shows before start-up sets it
};

inline constexpr SliderScale kIntegStepSlider{
    "scrIntegStep", "lblInteg", 0.0001, 0.1, 2, "Integrate step: ", 6, "m", "Integrate step"};
inline constexpr SliderScale kFallDownSlider{
    "scrFallDown", "lblPow", 0.1, 8, 2, "Falldown power: ", 3, "", "Falldown power"};
inline constexpr SliderScale kPerspSlider{"scrPersp", "lblPersp",   0.01, 5, 2, "Perspective: ", 4,
                                          "m",        "Perspective"};
inline constexpr SliderScale kEyesSlider{
    "scrEyes", "lblEyes", 0.0001, 0.02, 2, "Distance between eyes: ", 4, "", "Eye distance"};

inline double SliderValue(const SliderScale& scale, int32_t position) {
  return GetBarValue(position, scale.lo, scale.hi, scale.curve);
}
inline int32_t SliderPosition(const SliderScale& scale, double value) {
  return BarPositionFor(value, scale.lo, scale.hi, scale.curve);
}

// value rounded to decimals places (halves to even), printed as the shortest plain
// decimal: no trailing zeros, "0" before the point, no exponent, "." as the separator.
std::string FormatRounded(double value, int decimals);

// The label caption for a slider value: prefix + rounded value + suffix.
std::string SliderCaption(const SliderScale& scale, double value);
