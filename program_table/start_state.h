#pragma once
// What a program holds right after start-up: the settings as its sliders left them (or
// its fixed values), its camera, and its first scene, computed from the program's row
// without a window. The headless tool and the benchmarks start from it; the viewer reaches
// the same state through its own start-up handlers, and the tests check that they agree.

#include <cstdint>

#include "base/records.h"
#include "geometry/camera.h"
#include "program_table/program_table.h"
#include "raster/scene_picture.h"
#include "scene/scene_file.h"

// 100 centimetres in pixels at 96 pixels per inch, as the toolkit delivers it: computed
// in single precision, then widened.
double DefaultPixelsPerUnit();

struct StartupSettings {
  double IntegStep = 0;      // metres; 0 in a program that traces no lines
  double FallDownPower = 0;  // 0 in a program that traces no lines
  double ViewDistance = 0;   // metres
  double EyeDistance = 0;    // metres; 0 without the eye slider
  // Slider positions after start-up; -1 where the program has no such slider.
  int32_t IntegStepPosition = -1;
  int32_t FallDownPosition = -1;
  int32_t PerspPosition = -1;
  int32_t EyesPosition = -1;
};

// The settings in force after start-up: where a slider holds a setting, the value of the
// position that the slider was set to from the start value; elsewhere the fixed value.
StartupSettings StartupSettingsFor(const ProgramVariant& variant);

// The camera after start-up: at the origin looking along +x with z up, the start
// ViewDistance and the given PixelsPerUnit, updated.
ViewCamera StartupCamera(const ProgramVariant& variant,
                         double pixels_per_unit = DefaultPixelsPerUnit());

// Builds the program's scene with the given step and power (the test curve ignores both),
// replacing Points and, for field lines, Charges.
void BuildScene(const ProgramVariant& variant, double step, double power, PointArray& Points,
                ChargeArray& Charges);

// Builds the scene the program shows after start-up.
void BuildStartupScene(const ProgramVariant& variant, PointArray& Points, ChargeArray& Charges);

// The program's scene with the given step and power as a scene description, which the scene
// tracer (TraceScene) turns into exactly the points BuildScene makes: the two charges of the
// field-line arrangement in the line colour, seeded in rings and traced with the viewers'
// step rule, or the test curve with no charges. Named after the program.
Scene SceneOfProgram(const ProgramVariant& variant, double step, double power);

// How the program draws its scene: its own renderer, or in the stereo window the anaglyph
// with eyeDistance, and no charge discs.
ScenePictureStyle PictureStyleOfProgram(const ProgramVariant& variant, double eyeDistance);
