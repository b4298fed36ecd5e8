/*
 * Checks what the programs begin with: the screen scale, the slider positions and settings, the
 * camera and the scene. A program's wished-for number becomes a whole slider position, and the
 * setting is read back from that position, so it is often slightly off the round number. The
 * camera and scene tests therefore take the view distance and the step from StartupSettingsFor
 * instead of writing them out. Programs without sliders keep their fixed numbers exactly.
 */
#include "program_table/start_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "program_table/slider_mapping.h"
#include "scene/layouts.h"

namespace {

TEST(DefaultPixelsPerUnit, HundredCentimetresAt96DpiInSinglePrecision) {
  // In double precision 100 / 2.54 * 96 is about 3779.527559; the nearest float is
  // 3779.527587890625, so a calculation carried out in double would fail here.
  EXPECT_EQ(DefaultPixelsPerUnit(), 3779.527587890625);
}

// The start-up table of the sliders: positions and the labels they leave.
struct StartRow {
  const ProgramVariant* program;
  const char* step;  // label texts, "" where the program has no such slider
  const char* power;
  const char* persp;
  const char* eyes;
};

// GoogleTest finds this by the argument's type and prints the program's name in a failure where it
// would otherwise dump the struct's bytes.
void PrintTo(const StartRow& r, std::ostream* os) { *os << r.program->Name; }

class StartupSliders : public ::testing::TestWithParam<StartRow> {};

TEST_P(StartupSliders, LabelsShowTheSliderValues) {
  const StartRow& r = GetParam();
  const StartupSettings s = StartupSettingsFor(*r.program);
  const auto label = [](const SliderScale& scale, int32_t pos) {
    // A negative position means the program has no such slider; the empty label then matches the
    // empty text in the row.
    return pos < 0 ? std::string() : SliderCaption(scale, SliderValue(scale, pos));
  };
  EXPECT_EQ(label(kIntegStepSlider, s.IntegStepPosition), r.step);
  EXPECT_EQ(label(kFallDownSlider, s.FallDownPosition), r.power);
  EXPECT_EQ(label(kPerspSlider, s.PerspPosition), r.persp);
  EXPECT_EQ(label(kEyesSlider, s.EyesPosition), r.eyes);
  // The settings in force are the values of the positions, not the values asked for.
  if (s.IntegStepPosition >= 0) {
    EXPECT_EQ(s.IntegStep, SliderValue(kIntegStepSlider, s.IntegStepPosition));
  }
  if (s.FallDownPosition >= 0) {
    EXPECT_EQ(s.FallDownPower, SliderValue(kFallDownSlider, s.FallDownPosition));
  }
  if (s.PerspPosition >= 0) {
    EXPECT_EQ(s.ViewDistance, SliderValue(kPerspSlider, s.PerspPosition));
  }
  if (s.EyesPosition >= 0) {
    EXPECT_EQ(s.EyeDistance, SliderValue(kEyesSlider, s.EyesPosition));
  }
}

// A row of four empty texts passes only if all four positions are negative, since a caption
// carries at least its prefix.
INSTANTIATE_TEST_SUITE_P(Programs, StartupSliders,
                         ::testing::Values(StartRow{&kStereoview, "Integrate step: 0.1m",
                                                    "Falldown power: 2", "Perspective: 0.125m",
                                                    "Distance between eyes: 0.01"},
                                           StartRow{&kFlyviewA, "Integrate step: 0.01m",
                                                    "Falldown power: 2", "Perspective: 0.125m", ""},
                                           StartRow{&kFlyviewB, "Integrate step: 0.01m",
                                                    "Falldown power: 2", "Perspective: 0.125m", ""},
                                           StartRow{&kFlyviewC, "Integrate step: 0.001m",
                                                    "Falldown power: 2", "Perspective: 0.125m", ""},
                                           StartRow{&kFlyviewD, "", "", "", ""},
                                           StartRow{&kFlyviewE, "", "", "", ""},
                                           StartRow{&kFlyviewF, "", "", "", ""}),
                         [](const auto& info) {
                           // A test name may not contain a hyphen, so flyview-a runs as flyview_a.
                           std::string name(info.param.program->Name);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(StartupSettingsFor, SliderEndsAndFixedValues) {
  // stereoview asks for a step above the range: the slider sits at its right end.
  const StartupSettings stereo = StartupSettingsFor(kStereoview);
  EXPECT_EQ(stereo.IntegStepPosition, kBarMax);
  EXPECT_EQ(stereo.IntegStep, 0.1);
  // The power of 2 lies just below the middle of its track.
  EXPECT_LT(stereo.FallDownPosition, kBarMax / 2);
  // Half-way along, the value is 0.1 + 7.9 / 4 = 2.075. A power of 2 needs the root of 1.9 / 7.9,
  // about 0.4904, which on a track of 32767 is position 16069.4, some 314 below the middle.
  EXPECT_GT(stereo.FallDownPosition, kBarMax / 2 - 500);
  // Rounding 16069.4 down to a whole position leaves the power at about 1.9999, just short of the
  // 2 asked for, though the label still reads 2.
  EXPECT_LT(stereo.FallDownPower, 2.0);

  // These two have no sliders, so nothing is snapped to a position and the numbers must come
  // through exactly.
  const struct {
    const ProgramVariant* program;
    double step, power, viewDistance;
  } fixed[] = {{&kFlyviewE, 0.001, 3.0, 0.25}, {&kFlyviewF, 0.001, 5.0, 0.125}};
  for (const auto& f : fixed) {
    const StartupSettings s = StartupSettingsFor(*f.program);
    EXPECT_EQ(s.IntegStep, f.step);
    EXPECT_EQ(s.FallDownPower, f.power);
    EXPECT_EQ(s.ViewDistance, f.viewDistance);
  }
  EXPECT_EQ(StartupSettingsFor(kFlyviewD).ViewDistance, 0.25);
}

TEST(StartupCamera, OriginLookingAlongXWithZUp) {
  for (const ProgramVariant* v : kAllPrograms) {
    const ViewCamera cam = StartupCamera(*v);
    const double vd = StartupSettingsFor(*v).ViewDistance;
    EXPECT_EQ(cam.Position.x, 0);
    EXPECT_EQ(cam.Forward.x, 1);
    EXPECT_EQ(cam.Up.z, 1);
    // Right is the cross product of Forward and Up: (1, 0, 0) x (0, 0, 1) = (0, -1, 0), hence the
    // minus sign, which ScreenRight carries on.
    EXPECT_EQ(cam.Right.y, -1);
    EXPECT_EQ(cam.ViewDistance, vd) << v->Name;
    EXPECT_EQ(cam.PixelsPerUnit, 3779.527587890625);
    // The camera's derived axes have to agree with its settings: DepthAxis is Forward divided by
    // the view distance, so 0.25 gives 4, and the two screen axes are Right and Up times the
    // pixels per unit.
    EXPECT_EQ(cam.DepthAxis.x, 1 / vd);
    EXPECT_EQ(cam.ScreenRight.y, -3779.527587890625);
    EXPECT_EQ(cam.ScreenUp.z, 3779.527587890625);
  }
}

TEST(BuildStartupScene, EachProgramItsOwnScene) {
  PointArray a, b, c, d, f;
  ChargeArray ca, cb, cc, cd, cf;
  BuildStartupScene(kFlyviewA, a, ca);
  BuildStartupScene(kFlyviewB, b, cb);
  BuildStartupScene(kFlyviewC, c, cc);
  BuildStartupScene(kFlyviewD, d, cd);
  BuildStartupScene(kFlyviewF, f, cf);

  // flyview-a and flyview-b show the same scene; flyview-c traces it ten times finer.
  ASSERT_EQ(a.size(), b.size());
  // The sizes are asserted equal first, because this loop indexes both arrays by the length of
  // one.
  for (size_t k = 0; k < a.size(); ++k) ASSERT_EQ(a[k].Position.x, b[k].Position.x);
  // A tenth of the step gives roughly ten times the points; the bound of five only has to be well
  // clear of an equal count.
  EXPECT_GT(c.size(), 5 * a.size());
  // The first line starts one slider step beyond its seed.
  const double step = StartupSettingsFor(kFlyviewC).IntegStep;
  // The step here is the slider's own value, which is only near 0.001; the round number would be
  // far too coarse for the tolerance of 1e-16 below.
  const Vector3 seed = FieldLineSeed(0, 0, step, ComputePi());
  const double dx = c[2].Position.x - seed.x, dy = c[2].Position.y - seed.y,
               dz = c[2].Position.z - seed.z;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), step, 1e-16);

  // The test curve: no charges, 10 000 red points.
  EXPECT_TRUE(cd.empty());
  EXPECT_EQ(d.size(), size_t(kTestCurvePoints));
  // flyview-f: red lines of power 5 with the fixed step.
  ASSERT_EQ(cf.size(), 2u);
  EXPECT_TRUE(cf[0].Colour == kRed);
  PointArray expect;
  ChargeArray ce;
  // Writing out the colour, the power and the step pins down what the program passes on. The
  // points can then be compared exactly, since both scenes come from the same arithmetic.
  MakeFieldLineScene(expect, ce, kRed, 5.0, 0.001, ComputePi());
  ASSERT_EQ(f.size(), expect.size());
  for (size_t k = 0; k < f.size(); ++k) ASSERT_EQ(f[k].Position.y, expect[k].Position.y);
}

}  // namespace
