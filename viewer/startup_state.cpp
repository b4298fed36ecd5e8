/*
 * Turns a program variant into the settings, camera and points it starts with. Both start-up paths
 * go through StartupSettingsFor: StartupCamera takes its view distance from there, and
 * BuildStartupScene hands its step and power to BuildScene. BuildScene can also be called directly
 * with other values.
 */
#include "viewer/startup_state.h"

#include "scene/layouts.h"
#include "viewer/slider_mapping.h"

// Pixels per metre at 96 to the inch, about 3779.53, rounded to single precision before it is
// widened again.
double DefaultPixelsPerUnit() { return double(float(100 / 2.54 * 96)); }

namespace {

// The value a slider holds once start-up has set it from value.
double ThroughSlider(const SliderScale& scale, double value, int32_t& position) {
  // The position is stored and then read back, so the setting is a value the slider can hold,
  // which may differ slightly from the one given.
  position = SliderPosition(scale, value);
  return SliderValue(scale, position);
}

}  // namespace

StartupSettings StartupSettingsFor(const ProgramVariant& variant) {
  StartupSettings s;
  if (variant.StepIsSetting)
    s.IntegStep = ThroughSlider(kIntegStepSlider, variant.Step, s.IntegStepPosition);
  else
    s.IntegStep = variant.Step;
  if (variant.PowerIsSetting)
    s.FallDownPower = ThroughSlider(kFallDownSlider, variant.Power, s.FallDownPosition);
  else
    s.FallDownPower = variant.Power;
  if (variant.PerspectiveSlider)
    s.ViewDistance = ThroughSlider(kPerspSlider, variant.InitialViewDistance, s.PerspPosition);
  else
    s.ViewDistance = variant.InitialViewDistance;
  if (variant.EyeSlider)
    s.EyeDistance = ThroughSlider(kEyesSlider, variant.EyeDistance, s.EyesPosition);
  return s;
}

ViewCamera StartupCamera(const ProgramVariant& variant, double pixelsPerUnit) {
  ViewCamera cam;
  cam.Forward = {1, 0, 0};
  cam.Up = {0, 0, 1};
  cam.PixelsPerUnit = pixelsPerUnit;
  cam.ViewDistance = StartupSettingsFor(variant).ViewDistance;
  // Comes last because the cached vectors follow from the fields set above.
  CameraUpdate(cam);
  return cam;
}

void BuildScene(const ProgramVariant& variant, double step, double power, PointArray& Points,
                ChargeArray& Charges) {
  const double pi = ComputePi();
  switch (variant.Scene) {
    case SceneKind::FieldLines:
      Points.clear();
      MakeFieldLineScene(Points, Charges, variant.LineColour, power, step, pi);
      return;
    case SceneKind::TestCurve:
      MakeTestCurve(Points, pi);
      return;
  }
}

void BuildStartupScene(const ProgramVariant& variant, PointArray& Points,
                       ChargeArray& Charges) {
  const StartupSettings s = StartupSettingsFor(variant);
  BuildScene(variant, s.IntegStep, s.FallDownPower, Points, Charges);
}
