// The layout on window Resize: where the panel and the picture go, the surface following
// the picture's size (and kept when the size stays), and the empty or minimised client area.

#include <gtest/gtest.h>

#include "frm3D_rig.h"

namespace {

struct Rect {
  int32_t Left, Top, Width, Height;
};

Rect Geometry(ScriptedToolkit& t, ControlId id) {
  ScriptedControl& c = t.Control(id);
  return {c.Left, c.Top, c.Width, c.Height};
}

void ExpectRect(const Rect& got, const Rect& want, const char* what) {
  EXPECT_EQ(got.Left, want.Left) << what;
  EXPECT_EQ(got.Top, want.Top) << what;
  EXPECT_EQ(got.Width, want.Width) << what;
  EXPECT_EQ(got.Height, want.Height) << what;
}

struct LayoutCase {
  const ProgramVariant* Program;
  int32_t ClientW, ClientH;  // 0: as shown first (maximised, or the stored size)
  Rect Panel;                // Width 0: the window has no panel
  Rect Picture;
};

// Panels are 7590 x 735 twips (506 x 49 pixels), stereoview's 7590 x 1530 (506 x 102); the
// stereoscopic window shows at its stored client size 9450 x 5280 twips (630 x 352).
const LayoutCase kLayouts[] = {
    {&kFlyviewA, 0, 0, {0, 968, 506, 49}, {0, 0, 1920, 968}},
    {&kFlyviewB, 800, 600, {0, 551, 506, 49}, {0, 0, 800, 551}},
    {&kFlyviewC, 300, 50, {0, 1, 506, 49}, {0, 0, 300, 1}},
    {&kFlyviewD, 0, 0, {0, 0, 0, 0}, {0, 0, 1920, 1017}},
    {&kFlyviewE, 640, 480, {0, 0, 0, 0}, {0, 0, 640, 480}},
    {&kFlyviewF, 1, 1, {0, 0, 0, 0}, {0, 0, 1, 1}},
    {&kStereoview, 0, 0, {0, 250, 506, 102}, {0, 0, 630, 250}},
    {&kStereoview, 1000, 700, {0, 598, 506, 102}, {0, 0, 1000, 598}},
};

TEST(FormResize, LaysOutPanelAndPictureAndSurfaceFollows) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(std::string(c.Program->Name) + " " + std::to_string(c.ClientW) + "x" +
                 std::to_string(c.ClientH));
    const int32_t bitmaps = LiveBitmapCount();
    ViewerRig rig(*c.Program);
    StartUp(rig.Toolkit);
    if (c.ClientW != 0) {
      ASSERT_TRUE(rig.Toolkit.ResizeClient(c.ClientW, c.ClientH));
    }
    if (c.Panel.Width != 0)
      ExpectRect(Geometry(rig.Toolkit, ControlId::picCustomBar), c.Panel, "panel");
    else
      EXPECT_FALSE(rig.Toolkit.HasControl(ControlId::picCustomBar));
    ExpectRect(Geometry(rig.Toolkit, ControlId::Pic), c.Picture, "Pic");
    if (c.Program->Window == WindowKind::Stereo)  // the display control's picture fills it
      ExpectRect(Geometry(rig.Toolkit, ControlId::DisplayPic),
                 {0, 0, c.Picture.Width, c.Picture.Height}, "DisplayPic");

    const PixelSurface& surface = rig.Viewer->Surface();
    EXPECT_EQ(surface.w, c.Picture.Width);
    EXPECT_EQ(surface.h, c.Picture.Height);
    EXPECT_NE(surface.hObjectReplaced, 0u);
    EXPECT_EQ(rig.Toolkit.PictureBitmap(ShownPicture(*c.Program)), surface.hDIB);
    EXPECT_EQ(LiveBitmapCount(), bitmaps + 1);  // the old surfaces are gone
    // One render and one repaint per layout, of the new size.
    EXPECT_EQ(rig.Shown().Refreshes, c.ClientW != 0 ? 2 : 1);
    EXPECT_EQ(rig.Shown().ScreenW, c.Picture.Width);
    EXPECT_EQ(rig.Shown().ScreenH, c.Picture.Height);
  }
}

// On a scaled desktop the layout stays in layout pixels and the surface follows the picture's
// size in device pixels: times the ratio, halves away from zero as the native geometry is.
TEST(FormResize, OnAScaledDesktopTheSurfaceHasThePicturesDevicePixels) {
  struct Case {
    const ProgramVariant* Program;
    double Ratio;
    int32_t ClientW, ClientH;
    Rect Picture;              // layout pixels
    int32_t DeviceW, DeviceH;  // the surface
  };
  const Case cases[] = {
      {&kFlyviewA, 2, 0, 0, {0, 0, 1920, 968}, 3840, 1936},
      {&kFlyviewB, 1.5, 801, 601, {0, 0, 801, 552}, 1202, 828},
      {&kFlyviewE, 1.25, 641, 479, {0, 0, 641, 479}, 801, 599},
      {&kStereoview, 2, 0, 0, {0, 0, 630, 250}, 1260, 500},
      {&kStereoview, 1.5, 1001, 701, {0, 0, 1001, 599}, 1502, 899},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Program->Name) + " at " + std::to_string(c.Ratio));
    const int32_t bitmaps = LiveBitmapCount();
    ViewerRig rig(*c.Program);
    rig.State().DevicePixelRatio = c.Ratio;
    StartUp(rig.Toolkit);
    if (c.ClientW != 0) {
      ASSERT_TRUE(rig.Toolkit.ResizeClient(c.ClientW, c.ClientH));
    }
    ExpectRect(Geometry(rig.Toolkit, ControlId::Pic), c.Picture, "Pic");
    const ControlId shown = ShownPicture(*c.Program);
    ExpectRect(Geometry(rig.Toolkit, shown), c.Picture, "the picture");
    EXPECT_EQ(rig.Toolkit.ScaleWidth(shown), float(c.DeviceW));
    EXPECT_EQ(rig.Toolkit.ScaleHeight(shown), float(c.DeviceH));
    // The display control measures the layout pixels its picture is placed in.
    if (c.Program->Window == WindowKind::Stereo) {
      EXPECT_EQ(rig.Toolkit.ScaleWidth(ControlId::Pic), float(c.Picture.Width));
    }

    const PixelSurface& surface = rig.Viewer->Surface();
    EXPECT_EQ(surface.w, c.DeviceW);
    EXPECT_EQ(surface.h, c.DeviceH);
    EXPECT_EQ(rig.Toolkit.PictureBitmap(shown), surface.hDIB);
    EXPECT_EQ(LiveBitmapCount(), bitmaps + 1);
    EXPECT_EQ(rig.Shown().ScreenW, c.DeviceW);
    EXPECT_EQ(rig.Shown().ScreenH, c.DeviceH);
  }
}

// A layout that keeps the picture's size keeps the surface, selected, and draws into it.
TEST(FormResize, UnchangedSizeKeepsTheSurfaceAndRedraws) {
  for (const ProgramVariant* v : kAllPrograms) {
    SCOPED_TRACE(v->Name);
    ViewerRig rig(*v);
    StartUp(rig.Toolkit);
    const PixelSurface& surface = rig.Viewer->Surface();
    const HBITMAP before = surface.hDIB;
    surface.Data(0, 0) = RGBQUAD{1, 2, 3, 4};  // a mark the next render clears
    const size_t events = rig.Spy.Notes.size();
    ASSERT_TRUE(rig.Toolkit.ResizeClient(rig.State().ClientWidth, rig.State().ClientHeight));
    EXPECT_EQ(rig.Spy.Events().size(), events + 1);  // Form_Resize, and no Control_Resize
    EXPECT_EQ(surface.hDIB, before);
    EXPECT_EQ(rig.Toolkit.PictureBitmap(ShownPicture(*v)), before);
    EXPECT_EQ(rig.Shown().Refreshes, 2);
    EXPECT_EQ(surface.Data(0, 0), RGBQUAD{});
  }
}

// An empty client area, or one no higher than the panel, is left alone: no surface of zero
// size, no error; the next real size lays out again.
TEST(FormResize, EmptyOrMinimisedClientSkipsTheLayout) {
  struct Case {
    const ProgramVariant* Program;
    int32_t W, H;
  };
  const Case cases[] = {
      {&kFlyviewA, 0, 0},       {&kFlyviewA, 800, 0},   {&kFlyviewA, 0, 600},
      {&kFlyviewA, 800, 49},    {&kFlyviewB, 800, 20},  {&kFlyviewD, 0, 0},
      {&kFlyviewE, 800, 0},     {&kFlyviewF, 0, 600},   {&kStereoview, 0, 0},
      {&kStereoview, 630, 102}, {&kStereoview, 0, 352},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Program->Name) + " " + std::to_string(c.W) + "x" +
                 std::to_string(c.H));
    ViewerRig rig(*c.Program);
    StartUp(rig.Toolkit);
    const PixelSurface& surface = rig.Viewer->Surface();
    const HBITMAP before = surface.hDIB;
    const int32_t w = surface.w, h = surface.h;
    const Rect picture = Geometry(rig.Toolkit, ControlId::Pic);

    EXPECT_TRUE(rig.Toolkit.ResizeClient(c.W, c.H));
    EXPECT_FALSE(rig.State().Ended);
    EXPECT_TRUE(rig.State().MessageBoxes.empty());
    EXPECT_EQ(surface.hDIB, before);
    EXPECT_EQ(surface.w, w);
    EXPECT_EQ(surface.h, h);
    EXPECT_NE(surface.hObjectReplaced, 0u);
    ExpectRect(Geometry(rig.Toolkit, ControlId::Pic), picture, "Pic");
    EXPECT_EQ(rig.Shown().Refreshes, 1);

    ASSERT_TRUE(rig.Toolkit.ResizeClient(700, 500));
    EXPECT_EQ(surface.w, 700);
    EXPECT_EQ(rig.Shown().Refreshes, 2);
  }
}

}  // namespace
