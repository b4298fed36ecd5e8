// The painter in a program's style draws what the program's render step draws: its own
// renderer variant, or in the stereo window the anaglyph, and no charge discs over either.

#include <gtest/gtest.h>

#include <cstring>

#include "program_table/start_state.h"
#include "raster/anaglyph.h"
#include "raster/renderer.h"
#include "tools/fieldlines/scene_painter.h"

namespace {

TEST(ScenePainter, AProgramsStyleIsItsRenderStep) {
  constexpr int32_t w = 240, h = 150;
  for (const ProgramVariant* program : kAllPrograms) {
    PointArray points;
    ChargeArray charges;
    BuildStartupScene(*program, points, charges);
    const ViewCamera cam = StartupCamera(*program);
    const double eye = StartupSettingsFor(*program).EyeDistance;

    ImageBuffer expected = MakeImageBuffer(w, h);
    RenderState state;
    if (program->Window == WindowKind::Stereo)
      RenderAnaglyph(expected.View(), points, cam, eye, state);
    else
      RenderPoints(program->Drawing.Renderer, expected.View(), points, cam, state, true);

    // The charges are given and the style leaves them out.
    const ScenePictureStyle style = PictureStyleOfProgram(*program, eye);
    EXPECT_FALSE(style.chargeDiscs);
    ASSERT_TRUE(style.kind.has_value());
    EXPECT_EQ(*style.kind, program->Drawing.Renderer);
    ScenePainter painter(w, h);
    const ImageBuffer& painted = painter.Paint(points, charges, cam, style);
    ASSERT_EQ(painted.pixels.size(), expected.pixels.size());
    EXPECT_EQ(std::memcmp(painted.pixels.data(), expected.pixels.data(),
                          expected.pixels.size() * sizeof(RGBQUAD)),
              0)
        << program->Name;
    EXPECT_FALSE(IsEmptyPicture(painted)) << program->Name;
  }
}

// With the discs left in, the same charges do show: the style alone leaves them out.
TEST(ScenePainter, ChargeDiscsFollowTheStyle) {
  PointArray points;
  ChargeArray charges;
  BuildStartupScene(kFlyviewA, points, charges);
  ViewCamera cam = StartupCamera(kFlyviewA);
  cam.Position = {-1, 0, 0};
  CameraUpdate(cam);
  ScenePictureStyle style = PictureStyleOfProgram(kFlyviewA, 0);
  ScenePainter without(160, 100), with(160, 100);
  const ImageBuffer& a = without.Paint(points, charges, cam, style);
  style.chargeDiscs = true;
  const ImageBuffer& b = with.Paint(points, charges, cam, style);
  EXPECT_NE(std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(RGBQUAD)), 0);
}

}  // namespace
