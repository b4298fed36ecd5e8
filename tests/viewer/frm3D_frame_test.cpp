// The picture a viewer shows after start-up (and after a resize) is, byte for byte, the
// program's start-up scene drawn through its own renderer into a fresh surface of the
// picture's size.

#include <gtest/gtest.h>

#include <cstring>

#include "frm3D_rig.h"
#include "program_table/start_state.h"
#include "tools/fieldlines/scene_painter.h"

namespace {

// The start-up frame of the program at w x h, drawn without a window.
std::vector<uint8_t> FreshFrame(const ProgramVariant& v, int32_t w, int32_t h) {
  PointArray points;
  ChargeArray charges;
  BuildStartupScene(v, points, charges);
  ScenePainter painter(w, h);
  const ImageBuffer& picture =
      painter.Paint(points, charges, StartupCamera(v, DefaultPixelsPerUnit()),
                    PictureStyleOfProgram(v, StartupSettingsFor(v).EyeDistance));
  std::vector<uint8_t> bytes(picture.pixels.size() * 4);
  std::memcpy(bytes.data(), picture.pixels.data(), bytes.size());
  return bytes;
}

// Pixels with any colour, and those with red and with blue.
struct Coverage {
  int32_t Lit = 0, Red = 0, Blue = 0;
};
Coverage CoverageOf(const std::vector<uint8_t>& bytes) {
  Coverage c;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    c.Lit += (bytes[i] | bytes[i + 1] | bytes[i + 2]) != 0;
    c.Red += bytes[i + 2] != 0;
    c.Blue += bytes[i] != 0;
  }
  return c;
}

class FirstFrame : public testing::TestWithParam<const ProgramVariant*> {};

TEST_P(FirstFrame, EqualsAFreshRenderOfTheStartupScene) {
  const ProgramVariant& v = *GetParam();
  ViewerRig rig(v);
  StartUp(rig.Toolkit);
  const ScriptedControl& shown = rig.Shown();
  ASSERT_EQ(shown.Refreshes, 1);
  const std::vector<uint8_t> expected = FreshFrame(v, shown.ScreenW, shown.ScreenH);
  ASSERT_EQ(shown.Screen.size(), expected.size());
  EXPECT_TRUE(shown.Screen == expected);
  // Field lines in red or white, the test curve in red; stereoview in red and cyan.
  const Coverage c = CoverageOf(shown.Screen);
  EXPECT_GT(c.Lit, 100);
  EXPECT_GT(c.Red, 100);
  if (v.Window == WindowKind::Stereo) {
    EXPECT_GT(c.Blue, 100);
  }
  if (v.Scene.Kind == SceneKind::TestCurve) {
    EXPECT_EQ(c.Blue, 0);
  }
}

TEST_P(FirstFrame, AfterAResizeEqualsAFreshRenderAtTheNewSize) {
  const ProgramVariant& v = *GetParam();
  ViewerRig rig(v);
  StartUp(rig.Toolkit);
  ASSERT_TRUE(rig.Toolkit.ResizeClient(641, 483));  // odd sizes: the centre is w \ 2, h \ 2
  const ScriptedControl& shown = rig.Shown();
  EXPECT_EQ(shown.ScreenW, 641);
  EXPECT_TRUE(shown.Screen == FreshFrame(v, shown.ScreenW, shown.ScreenH));
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, FirstFrame, testing::ValuesIn(kAllPrograms), ProgramName);

}  // namespace
