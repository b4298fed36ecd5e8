/*
 * Checks the control that keeps a bitmap surface as large as its picture and selected into it. A
 * new control size travels from the toolkit through DisplayHost to UserControl_Resize, which sizes
 * the picture; if that changes the picture's size, a second event reaches Pic_Resize, which
 * replaces the surface. GetDIB and RestoreDIB lend out the surface record without giving up
 * ownership. CleanUp, termination and destruction each release the surface, and the fixture
 * compares bitmap and slot counts after every test.
 */
#include "viewer/bitmap_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "expect_error.h"
#include "platform/testing/ignoring_events.h"
#include "platform/testing/scripted_toolkit.h"

namespace {

ControlDefinition Child(ControlId id, ControlKind kind, std::optional<ControlId> parent,
                        int32_t left, int32_t top, int32_t width, int32_t height) {
  ControlDefinition c;
  c.Id = id;
  c.Kind = kind;
  c.Parent = parent;
  c.Left = left;
  c.Top = top;
  c.Width = width;
  c.Height = height;
  return c;
}

// The display control and its picture as the stereoscopic window lays them out (twips).
WindowDefinition DisplayWindow(int32_t pic_width = 4095, int32_t pic_height = 3090) {
  WindowDefinition window;
  window.TitleBar = false;
  window.ClientWidth = 9450;
  window.ClientHeight = 5280;
  window.Controls = {
      Child(ControlId::Pic, ControlKind::DisplayControl, std::nullopt, 495, 345, 2760, 2820),
      Child(ControlId::DisplayPic, ControlKind::Picture, ControlId::Pic, 30, 90, pic_width,
            pic_height)};
  return window;
}

// A window that only hands the control its events, as frm3D does.
struct DisplayHost final : IgnoringEvents {
  std::optional<ctlBitmapDisplay> Pic;
  // One sizing can pass through here twice, nested: the control's event sizes the picture, whose
  // own event arrives before the first has returned.
  void Control_Resize(ControlId id) override {
    if (id == ControlId::Pic) Pic->UserControl_Resize();
    if (id == ControlId::DisplayPic) Pic->Pic_Resize();
  }
  void Terminate() override { Pic->UserControl_Terminate(); }
};

struct BitmapDisplayTest : ::testing::Test {
  // The baselines are read before SetUp creates anything, so the checks measure only what this
  // test adds and do not need the counts to start at zero.
  int32_t live = LiveBitmapCount();
  int32_t slots_in_use = AryDescriptorSlotsInUse();
  std::optional<ScriptedToolkit> toolkit;
  DisplayHost host;

  // The control is built on the toolkit, so the toolkit comes first. Events are connected last
  // because DisplayHost uses Pic without testing that it is filled.
  void Make(const WindowDefinition& window) {
    toolkit.emplace(window);
    host.Pic.emplace(*toolkit);
    toolkit->SetWindowEvents(&host);
  }
  void SetUp() override { Make(DisplayWindow()); }
  // The control goes before the toolkit, since releasing a selected surface puts the picture's own
  // image back through it. The counts are read only when both are gone.
  void TearDown() override {
    host.Pic.reset();
    toolkit.reset();
    EXPECT_EQ(LiveBitmapCount(), live);
    EXPECT_EQ(AryDescriptorSlotsInUse(), slots_in_use);
  }

  ctlBitmapDisplay& Pic() { return *host.Pic; }
  // The window's layout sizing the control, in pixels.
  void SizeControl(int32_t width, int32_t height) {
    // 33 and 23 pixels are the window's 495 and 345 twips at 15 twips to the pixel, so the control
    // keeps its place and only its size changes.
    toolkit->MoveControl(ControlId::Pic, 33, 23, width, height);
  }
  // Counts the log entries that match the event and control name exactly.
  size_t ResizesOf(ControlId id) const {
    const std::string name = std::string("Control_Resize ") + ControlName(id);
    size_t n = 0;
    for (const std::string& e : toolkit->State().Events) n += e == name;
    return n;
  }
};

// The control's surface is selected into the picture and the picture fills the control.
void ExpectShownAt(ScriptedToolkit& toolkit, const ctlBitmapDisplay& control, int32_t w,
                   int32_t h) {
  const PixelSurface& s = control.Surface();
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_NE(s.hDIB, 0u);
  EXPECT_EQ(s.w, w);
  EXPECT_EQ(s.h, h);
  EXPECT_EQ(s.Data.UBound(1), w - 1);
  EXPECT_EQ(s.Data.UBound(2), h - 1);
  // The surface record keeps the image it displaced in the picture. A value other than 0 marks the
  // surface as selected, and it is what must be put back before the surface can be deleted.
  EXPECT_NE(s.hObjectReplaced, 0u);
  EXPECT_EQ(toolkit.PictureBitmap(ControlId::DisplayPic), s.hDIB);
  EXPECT_EQ(toolkit.ControlLeft(ControlId::DisplayPic), 0);
  EXPECT_EQ(toolkit.ControlTop(ControlId::DisplayPic), 0);
  EXPECT_EQ(toolkit.ControlWidth(ControlId::DisplayPic), w);
  EXPECT_EQ(toolkit.ControlHeight(ControlId::DisplayPic), h);
}

// The picture starts at 4095 x 3090 twips, which is 273 x 206 pixels, so sizing the control to 200
// x 160 does change it and brings exactly one picture event. The picture's own image is not part
// of the live bitmap count.
TEST_F(BitmapDisplayTest, FirstSizingMakesASurfaceOfThePictureSizeSelected) {
  const HBITMAP stock = toolkit->PictureBitmap(ControlId::DisplayPic);
  EXPECT_EQ(Pic().Surface().hDIB, 0u);
  SizeControl(200, 160);
  ExpectShownAt(*toolkit, Pic(), 200, 160);
  EXPECT_EQ(Pic().Surface().hObjectReplaced, stock);  // the picture's own image
  EXPECT_EQ(LiveBitmapCount(), live + 1);
  EXPECT_EQ(ResizesOf(ControlId::DisplayPic), 1u);
}

TEST_F(BitmapDisplayTest, ResizeToANewSizeReplacesTheSurface) {
  SizeControl(200, 160);
  const HBITMAP old = Pic().Surface().hDIB;
  SizeControl(300, 120);
  ExpectShownAt(*toolkit, Pic(), 300, 120);
  // The old handle is looked up after its bitmap is gone; a freed bitmap yields null pixels.
  EXPECT_EQ(BitmapMemory(old).pixels, nullptr);  // freed
  EXPECT_EQ(LiveBitmapCount(), live + 1);
  EXPECT_EQ(AryDescriptorSlotsInUse(), slots_in_use + 1);
}

TEST_F(BitmapDisplayTest, ResizeKeepingThePictureSizeSelectsTheOldSurfaceAgain) {
  SizeControl(200, 160);
  // This copies the record, not the pixels: both copies share one descriptor, so the write through
  // before lands in the control's surface.
  const PixelSurface before = Pic().Surface();
  before.Data(5, 7) = {1, 2, 3, 0};
  // The control's own Resize with its size unchanged (a move, a repeated layout).
  Pic().UserControl_Resize();
  ExpectShownAt(*toolkit, Pic(), 200, 160);
  EXPECT_EQ(Pic().Surface().hDIB, before.hDIB);
  EXPECT_EQ(Pic().Surface().Data.Descriptor, before.Data.Descriptor);
  EXPECT_EQ(Pic().Surface().hObjectReplaced, before.hObjectReplaced);
  EXPECT_EQ(Pic().Surface().Data(5, 7).rgbRed, 3);  // the same pixels
  // An unchanged picture size brings no picture event, so Pic_Resize does not run and
  // UserControl_Resize has to select the surface again itself.
  EXPECT_EQ(ResizesOf(ControlId::DisplayPic), 1u);  // only the first sizing
}

TEST_F(BitmapDisplayTest, ResizeBeforeAnySurfaceWithThePictureSizeUnchangedSelectsNothing) {
  // The picture already has the control's size (2760 x 2820 twips = 184 x 188 pixels).
  Make(DisplayWindow(2760, 2820));
  const HBITMAP stock = toolkit->PictureBitmap(ControlId::DisplayPic);
  // Only the position changes, from (2, 6) to (0, 0) pixels, so no picture event comes and no
  // surface is made. UserControl_Resize then has nothing to select and must leave the picture's
  // own image in place.
  toolkit->MoveControl(ControlId::DisplayPic, 0, 0, 184, 188);
  Pic().UserControl_Resize();
  EXPECT_FALSE(toolkit->State().Ended);
  EXPECT_EQ(Pic().Surface().hDIB, 0u);
  EXPECT_EQ(Pic().Surface().hObjectReplaced, 0u);
  EXPECT_EQ(toolkit->PictureBitmap(ControlId::DisplayPic), stock);
  EXPECT_EQ(LiveBitmapCount(), live);
}

TEST_F(BitmapDisplayTest, GetDIBLendsTheSurfaceRecordAsItIs) {
  SizeControl(40, 30);
  PixelSurface CurrentDIB;
  Pic().GetDIB(CurrentDIB);
  const PixelSurface& s = Pic().Surface();
  EXPECT_EQ(CurrentDIB.hDIB, s.hDIB);
  EXPECT_EQ(CurrentDIB.w, 40);
  EXPECT_EQ(CurrentDIB.h, 30);
  EXPECT_EQ(CurrentDIB.Data.Descriptor, s.Data.Descriptor);  // the same mapping
  EXPECT_EQ(CurrentDIB.hObjectReplaced, s.hObjectReplaced);

  // Pixel (x, y) drawn through the loan is the control's pixel (x, y).
  CurrentDIB.Data(39, 29) = {10, 20, 30, 40};
  CurrentDIB.Data(3, 1) = {7, 8, 9, 0};
  // Rows follow each other from the top without padding, 4 bytes to a pixel, so (x, y) starts at
  // (y * 40 + x) * 4: byte 4796 for (39, 29) and 172 for (3, 1).
  const auto* bytes = reinterpret_cast<const uint8_t*>(BitmapMemory(s.hDIB).pixels);
  // The bytes run blue, green, red, reserved. The length is given explicitly because a pixel may
  // contain zero bytes.
  EXPECT_EQ(std::memcmp(bytes + (29 * 40 + 39) * 4, "\x0A\x14\x1E\x28", 4), 0);
  EXPECT_EQ(std::memcmp(bytes + (1 * 40 + 3) * 4, "\x07\x08\x09\x00", 4), 0);
  Pic().RestoreDIB(CurrentDIB);
}

// The loan shares the surface's descriptor, so giving it back may only clear the borrower's
// record. Unmapping or deleting through it would take the pixels away from the control.
TEST_F(BitmapDisplayTest, RestoreDIBZeroesTheLoanAndLeavesTheSurfaceAlone) {
  SizeControl(40, 30);
  const PixelSurface before = Pic().Surface();
  PixelSurface CurrentDIB;
  Pic().GetDIB(CurrentDIB);
  for (int pass = 0; pass < 2; ++pass) {  // a second RestoreDIB changes nothing
    Pic().RestoreDIB(CurrentDIB);
    EXPECT_EQ(CurrentDIB.hDIB, 0u);
    EXPECT_EQ(CurrentDIB.w, 0);
    EXPECT_EQ(CurrentDIB.h, 0);
    EXPECT_EQ(CurrentDIB.Data.Descriptor, nullptr);
    EXPECT_EQ(CurrentDIB.hObjectReplaced, 0u);
    const PixelSurface& s = Pic().Surface();
    EXPECT_EQ(s.hDIB, before.hDIB);
    EXPECT_EQ(s.Data.Descriptor, before.Data.Descriptor);
    EXPECT_EQ(AryDims(AryPtr(s.Data)), 2);  // still mapped
    EXPECT_EQ(s.hObjectReplaced, before.hObjectReplaced);
    EXPECT_EQ(toolkit->PictureBitmap(ControlId::DisplayPic), s.hDIB);  // still selected
  }
}

TEST_F(BitmapDisplayTest, RefreshCopiesTheSurfaceToTheScreen) {
  SizeControl(4, 3);
  Pic().Surface().Data(1, 2) = {50, 60, 70, 0};
  Pic().Refresh();
  const ScriptedControl& shown = toolkit->Control(ControlId::DisplayPic);
  EXPECT_EQ(shown.Refreshes, 1);
  // The size is asserted before the buffer is indexed: pixel (1, 2) has its red at byte (2 * 4 +
  // 1) * 4 + 2 = 38, inside the 48 bytes of a 4 x 3 picture.
  ASSERT_EQ(shown.ScreenW, 4);
  ASSERT_EQ(shown.ScreenH, 3);
  EXPECT_EQ(shown.Screen[(2 * 4 + 1) * 4 + 2], 70);  // red of pixel (1, 2)
}

// The picture's own image has to be selected again before the bitmap is freed, because DIBDelete
// refuses a surface that is still selected. The cleared record is what makes the second call
// harmless.
TEST_F(BitmapDisplayTest, CleanUpTwiceFreesOnceAndLeavesThePictureItsOwnImage) {
  const HBITMAP stock = toolkit->PictureBitmap(ControlId::DisplayPic);
  SizeControl(40, 30);
  Pic().CleanUp();
  EXPECT_EQ(Pic().Surface().hDIB, 0u);
  EXPECT_EQ(Pic().Surface().w, 0);
  EXPECT_EQ(Pic().Surface().hObjectReplaced, 0u);
  EXPECT_EQ(toolkit->PictureBitmap(ControlId::DisplayPic), stock);
  EXPECT_EQ(LiveBitmapCount(), live);
  EXPECT_EQ(AryDescriptorSlotsInUse(), slots_in_use);
  Pic().CleanUp();  // nothing left to do, nothing raised
  EXPECT_EQ(toolkit->PictureBitmap(ControlId::DisplayPic), stock);
  EXPECT_EQ(LiveBitmapCount(), live);
}

TEST_F(BitmapDisplayTest, RefreshAfterCleanUpShowsThePicturesOwnImage) {
  SizeControl(40, 30);
  Pic().Surface().Data(0, 0) = {255, 255, 255, 0};
  Pic().CleanUp();
  Pic().Refresh();
  const ScriptedControl& shown = toolkit->Control(ControlId::DisplayPic);
  const Image own = BitmapMemory(toolkit->PictureBitmap(ControlId::DisplayPic));
  ASSERT_EQ(shown.ScreenW, own.w);
  ASSERT_EQ(shown.ScreenH, own.h);
  EXPECT_EQ(own.w, 1);  // the context's stock image, not the 40 x 30 surface
  // Four bytes are one pixel, as much as a row of this image holds.
  EXPECT_EQ(std::memcmp(shown.Screen.data(), own.pixels, 4), 0);
}

// The fixture destroys the control afterwards, so the destructor also meets a surface that
// termination has already released.
TEST_F(BitmapDisplayTest, TerminationFreesTheSurface) {
  const HBITMAP stock = toolkit->PictureBitmap(ControlId::DisplayPic);
  SizeControl(40, 30);
  toolkit->End();  // the toolkit runs the window's Terminate once
  EXPECT_EQ(toolkit->State().Terminations, 1);
  EXPECT_EQ(Pic().Surface().hDIB, 0u);
  EXPECT_EQ(toolkit->PictureBitmap(ControlId::DisplayPic), stock);
  EXPECT_EQ(LiveBitmapCount(), live);
}

TEST_F(BitmapDisplayTest, DestroyingTheControlReleasesASurfaceNotCleanedUp) {
  const HBITMAP stock = toolkit->PictureBitmap(ControlId::DisplayPic);
  SizeControl(40, 30);
  // No CleanUp came before, so the destructor must do the whole release: put the image back, unmap
  // the pixels and free the bitmap.
  host.Pic.reset();
  EXPECT_EQ(toolkit->PictureBitmap(ControlId::DisplayPic), stock);
  EXPECT_EQ(LiveBitmapCount(), live);
  EXPECT_EQ(AryDescriptorSlotsInUse(), slots_in_use);
}

// With the toolkit gone there is no picture to give its image back to, so the destructor must
// unmap and free the surface without calling the toolkit.
TEST_F(BitmapDisplayTest, DestroyingTheControlAfterTheToolkitStillFreesTheSurface) {
  SizeControl(40, 30);
  toolkit.reset();   // the picture's context is gone first
  host.Pic.reset();  // uses the bitmap layer only
  EXPECT_EQ(LiveBitmapCount(), live);
  EXPECT_EQ(AryDescriptorSlotsInUse(), slots_in_use);
}

TEST_F(BitmapDisplayTest, SurfaceErrorsPassThroughUnchanged) {
  SizeControl(40, 30);
  // A picture resize while the surface is still selected: DIBDelete refuses.
  EXPECT_RUNTIME_ERROR(Pic().Pic_Resize(), 1111, "DIBDelete",
                       "The object that was replaced by this DIB should be restored.");
  // The refused deletion must leave the surface complete, still mapped and still selected.
  ExpectShownAt(*toolkit, Pic(), 40, 30);
  // A picture of no width cannot have a surface; the viewer ends with the report.
  SizeControl(0, 30);
  // Called directly, Pic_Resize raised its error to the test. Here it runs inside a toolkit event,
  // so the toolkit catches the error, shows it once and ends.
  EXPECT_TRUE(toolkit->State().Ended);
  ASSERT_EQ(toolkit->State().MessageBoxes.size(), 1u);
  EXPECT_EQ(toolkit->State().MessageBoxes[0].Text,
            UncaughtErrorText(1111, "Cannot create DIB section. GetLastError = 87."));
}

}  // namespace
