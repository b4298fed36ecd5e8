#pragma once
// The settings panel's sliders and the View menu: which setting each slider feeds and how
// the window acts on a change, the slider's value read from its position, and the
// "Perspective..." dialog's texts and answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/toolkit.h"
#include "program_table/slider_mapping.h"

// What a slider's change does after its value is stored and its label set.
enum class SliderAction {
  Rebuild,       // MakePoints, render, repaint
  UpdateCamera,  // CameraUpdate, render, repaint
  Redraw,        // render, repaint
};

// Where a slider's value is kept.
enum class SliderSetting { IntegStep, FallDownPower, ViewDistance, EyeDistance };

struct SettingsSlider {
  ControlId Bar;
  ControlId Label;
  const SliderScale* Scale;
  SliderSetting Setting;
  SliderAction Action;
};

// The row of a settings slider; nullptr for any other control.
const SettingsSlider* FindSettingsSlider(ControlId bar);

// The value the slider's current position stands for (its own minimum and maximum).
double GetBarValue(Toolkit& toolkit, ControlId slider, const SliderScale& scale);

inline constexpr std::string_view kPerspectivePrompt =
    "Distance from your eyes to the monitor, in meters.";
// A typed perspective must be greater than this, in metres.
inline constexpr double kMinTypedPerspective = 0.01;

// The dialog's default text: the distance as a decimal number of up to 15 significant
// digits, "." as the separator.
std::string PerspectiveDefaultText(double view_distance);

// The distance a typed answer asks for: the number at the start of the text when it is
// finite and greater than 0.01; nothing (the answer is refused with a beep) otherwise.
// An empty text is Cancel and is not passed here.
std::optional<double> ReadTypedPerspective(std::string_view text);
