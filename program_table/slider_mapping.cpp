/*
 * Maps slider positions to values along a power curve and back, and turns values into caption
 * text.
 */
#include "program_table/slider_mapping.h"

#include <charconv>
#include <cmath>

double GetBarValue(int32_t position, double lo, double hi, double curve, int32_t min, int32_t max) {
  const double t = double(position - min) / double(max - min);
  return lo + std::pow(t, curve) * (hi - lo);
}

int32_t BarPositionFor(double value, double lo, double hi, double curve, int32_t min, int32_t max) {
  double x = (value - lo) / (hi - lo);
  // Negated so that NaN, which fails every ordered comparison, also becomes 0.
  if (!(x >= 0))
    x = 0;
  else if (x > 1)
    x = 1;
  // Undoes the curve: 2.0 on 0.1..8 with curve 2 gives x 0.2405, root 0.4904, position 16069.
  x = std::pow(x, 1 / curve);
  return int32_t(std::nearbyint(min + double(max - min) * x));
}

std::string FormatRounded(double value, int decimals) {
  // Exact decimal rounding of the binary value; a tie goes to the even digit.
  char buf[400];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string text(buf, ec == std::errc() ? end : buf);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A small negative such as -0.0001 at 3 decimals prints as -0.000, stripped above to -0.
  if (text == "-0") text = "0";
  return text;
}

std::string SliderCaption(const SliderScale& scale, double value) {
  std::string caption(scale.Prefix);
  caption += FormatRounded(value, scale.Decimals);
  caption += scale.Suffix;
  return caption;
}
