/*
 * Derives a program's start-up state from its table row, keeping nothing between calls. The
 * settings come first: the camera takes its view distance from them and the start-up scene its
 * step and power, so both see values already passed through the slider positions. The scene can be
 * had as points or as a description for the tracer; both forms branch on the same scene kind and
 * have to stay in step.
 */
#include "program_table/start_state.h"

#include "program_table/slider_mapping.h"
#include "scene/layouts.h"

// The product is about 3779.53; the cast to float rounds it to a grid of about 0.0002, so dropping
// it would change the result slightly.
double DefaultPixelsPerUnit() { return double(float(100 / 2.54 * 96)); }

namespace {

// A setting after start-up: the value of the position its slider was set to from the
// start value, or the fixed value, which leaves position at -1.
double StartSetting(const SliderScale& scale, const StartValue& start, int32_t& position) {
  if (!start.FromSlider) return start.Value;
  position = SliderPosition(scale, start.Value);
  return SliderValue(scale, position);
}

}  // namespace

StartupSettings StartupSettingsFor(const ProgramVariant& variant) {
  const ProgramSettings& start = variant.Settings;
  StartupSettings s;
  s.IntegStep = StartSetting(kIntegStepSlider, start.Step, s.IntegStepPosition);
  s.FallDownPower = StartSetting(kFallDownSlider, start.Power, s.FallDownPosition);
  s.ViewDistance = StartSetting(kPerspSlider, start.ViewDistance, s.PerspPosition);
  s.EyeDistance = StartSetting(kEyesSlider, start.EyeDistance, s.EyesPosition);
  return s;
}

ViewCamera StartupCamera(const ProgramVariant& variant, double pixels_per_unit) {
  ViewCamera cam;
  cam.Forward = {1, 0, 0};
  cam.Up = {0, 0, 1};
  cam.PixelsPerUnit = pixels_per_unit;
  cam.ViewDistance = StartupSettingsFor(variant).ViewDistance;
  // Comes last, because the camera's cached vectors have to follow the fields set above.
  CameraUpdate(cam);
  return cam;
}

void BuildScene(const ProgramVariant& variant, double step, double power, PointArray& Points,
                ChargeArray& Charges) {
  const double pi = ComputePi();
  switch (variant.Scene.Kind) {
    case SceneKind::FieldLines:
      // The test curve case leaves Points to MakeTestCurve and does not touch Charges, so charges
      // of an earlier scene stay in the caller's array.
      Points.clear();
      MakeFieldLineScene(Points, Charges, variant.Scene.LineColour, power, step, pi);
      return;
    case SceneKind::TestCurve: MakeTestCurve(Points, pi); return;
  }
}

void BuildStartupScene(const ProgramVariant& variant, PointArray& Points, ChargeArray& Charges) {
  const StartupSettings s = StartupSettingsFor(variant);
  BuildScene(variant, s.IntegStep, s.FallDownPower, Points, Charges);
}

Scene SceneOfProgram(const ProgramVariant& variant, double step, double power) {
  Scene scene;
  scene.name = std::string(variant.Name);
  scene.field.step = step;
  scene.field.power = power;
  scene.field.integrator = Integrator::Euler;
  scene.field.seeding = Seeding::Rings;
  scene.field.colour = LineColouring::Charges;
  switch (variant.Scene.Kind) {
    case SceneKind::FieldLines: scene.charges = FieldLineCharges(variant.Scene.LineColour); break;
    case SceneKind::TestCurve: scene.testCurve = true; break;
  }
  return scene;
}

ScenePictureStyle PictureStyleOfProgram(const ProgramVariant& variant, double eyeDistance) {
  ScenePictureStyle style;
  style.kind = variant.Drawing.Renderer;
  style.anaglyph = variant.Window == WindowKind::Stereo;
  style.eyeDistance = eyeDistance;
  style.chargeDiscs = false;
  return style;
}
