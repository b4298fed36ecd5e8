// The windows as stored and shown, closing them, and the end of the program: the surface
// freed by the window (single views) or by the display control (stereoview).

#include <gtest/gtest.h>

#include "frm3D_rig.h"

namespace {

constexpr uint32_t kBlack = 0x000000;

TEST(StereoWindow, FramelessBlackCentredWithFourSliderGroupsAndClose) {
  ViewerRig rig(kStereoview);
  const WindowDefinition& d = rig.Toolkit.Definition();
  EXPECT_EQ(d.Caption, "");
  EXPECT_FALSE(d.TitleBar);
  EXPECT_FALSE(d.Maximised);
  EXPECT_EQ(d.BackColour, kBlack);
  EXPECT_FALSE(d.MenuVisible);
  StartUp(rig.Toolkit);
  EXPECT_EQ(rig.State().ClientWidth, 9450 / 15);
  EXPECT_EQ(rig.State().ClientHeight, 5280 / 15);

  EXPECT_EQ(rig.Toolkit.Control(ControlId::Pic).Definition.Kind, ControlKind::DisplayControl);
  EXPECT_EQ(rig.Toolkit.Control(ControlId::picCustomBar).Definition.BackColour, kBlack);
  struct Group {
    ControlId box, slider, label;
    int32_t left, top;
  };
  const Group groups[] = {
      {ControlId::Picture1, ControlId::scrPersp, ControlId::lblPersp, 0, 0},
      {ControlId::blkPower, ControlId::scrFallDown, ControlId::lblPow, 2490, 0},
      {ControlId::Picture2, ControlId::scrIntegStep, ControlId::lblInteg, 4980, 0},
      {ControlId::Picture3, ControlId::scrEyes, ControlId::lblEyes, 15, 705},
  };
  for (const Group& g : groups) {
    const ControlDefinition& box = rig.Toolkit.Control(g.box).Definition;
    EXPECT_EQ(box.Kind, ControlKind::GroupBox) << ControlName(g.box);
    EXPECT_EQ(box.Parent, ControlId::picCustomBar) << ControlName(g.box);
    EXPECT_EQ(box.BackColour, kBlack) << ControlName(g.box);
    EXPECT_EQ(box.Left, g.left) << ControlName(g.box);
    EXPECT_EQ(box.Top, g.top) << ControlName(g.box);
    EXPECT_EQ(rig.Toolkit.Control(g.slider).Definition.Parent, g.box) << ControlName(g.slider);
    const ControlDefinition& label = rig.Toolkit.Control(g.label).Definition;
    EXPECT_EQ(label.Parent, g.box) << ControlName(g.label);
    EXPECT_EQ(label.ForeColour, 0xFFFFFFu) << ControlName(g.label);
    EXPECT_EQ(label.BackColour, kTransparentColour) << ControlName(g.label);
  }
  const ControlDefinition& close = rig.Toolkit.Control(ControlId::cmdClose).Definition;
  EXPECT_EQ(close.Kind, ControlKind::Button);
  EXPECT_EQ(close.Parent, ControlId::picCustomBar);
  EXPECT_EQ(rig.Toolkit.Caption(ControlId::cmdClose), "Close");
  EXPECT_EQ(close.BackColour, 0x8080FFu);  // red 0x80, green 0x80, blue 0xFF

  // The View menu is hidden: nothing reaches its commands.
  const size_t events = rig.Spy.Notes.size();
  EXPECT_FALSE(rig.Toolkit.ClickMenu(MenuId::mnuResetView));
  EXPECT_FALSE(rig.Toolkit.ClickMenu(MenuId::mnuViewPerspective));
  EXPECT_EQ(rig.Spy.Notes.size(), events);
}

TEST(FlyWindows, Form1MaximisedWithMenuAndInvisiblePointerOverThePicture) {
  for (const ProgramVariant* v :
       {&kFlyviewA, &kFlyviewB, &kFlyviewC, &kFlyviewD, &kFlyviewE, &kFlyviewF}) {
    SCOPED_TRACE(v->Name);
    ViewerRig rig(*v);
    const WindowDefinition& d = rig.Toolkit.Definition();
    EXPECT_EQ(d.Caption, "Form1");
    EXPECT_TRUE(d.TitleBar);
    EXPECT_TRUE(d.Maximised);
    EXPECT_TRUE(d.MenuVisible);
    EXPECT_EQ(rig.Toolkit.HasControl(ControlId::picCustomBar), v->Window == WindowKind::Panel);
    EXPECT_FALSE(rig.Toolkit.HasControl(ControlId::cmdClose));
    StartUp(rig.Toolkit);
    EXPECT_EQ(rig.Toolkit.Control(ControlId::Pic).Pointer, kCustomPointer);
    EXPECT_EQ(rig.State().ClientWidth, rig.State().MaximisedClientWidth);
  }
}

// Esc in stereoview switches the pointer of the whole screen, not the picture's.
TEST(StereoWindow, EscSwitchesTheScreenPointer) {
  ViewerRig rig(kStereoview);
  StartUp(rig.Toolkit);
  const int32_t picture_pointer = rig.Toolkit.Control(ControlId::DisplayPic).Pointer;
  ASSERT_TRUE(rig.Toolkit.PressKey(kVkEscape));
  EXPECT_FALSE(rig.State().TimerEnabled);
  EXPECT_EQ(rig.State().ScreenPointer, kDefaultPointer);
  ASSERT_TRUE(rig.Toolkit.PressKey(kVkEscape));
  EXPECT_TRUE(rig.State().TimerEnabled);
  EXPECT_EQ(rig.State().ScreenPointer, kCustomPointer);
  EXPECT_EQ(rig.Toolkit.Control(ControlId::DisplayPic).Pointer, picture_pointer);
}

// "Close" unloads the window; its Unload leaves the surface to the display control, which
// frees it as the program ends.
TEST(StereoWindow, CloseUnloadsAndTheDisplayControlFreesTheSurface) {
  const int32_t bitmaps = LiveBitmapCount();
  ViewerRig rig(kStereoview);
  StartUp(rig.Toolkit);
  const HBITMAP surface = rig.Viewer->Surface().hDIB;
  ASSERT_NE(surface, 0u);
  EXPECT_TRUE(rig.Toolkit.ClickButton(ControlId::cmdClose));
  const std::vector<std::string> events = rig.Spy.Events();
  const std::vector<std::string> tail(events.end() - 3, events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Button_Click cmdClose", "Form_Unload", "Terminate"}));
  EXPECT_TRUE(rig.Spy.First("Form_Unload").HasSurface);
  EXPECT_TRUE(rig.Spy.First("Terminate").HasSurface);
  EXPECT_EQ(rig.Viewer->Surface().hDIB, 0u);
  EXPECT_NE(rig.Toolkit.PictureBitmap(ControlId::DisplayPic), surface);
  EXPECT_EQ(LiveBitmapCount(), bitmaps);
  EXPECT_TRUE(rig.State().Ended);
  EXPECT_EQ(rig.State().ExitStatus, 0);
  EXPECT_EQ(rig.State().Terminations, 1);
  EXPECT_FALSE(rig.Toolkit.Tick());
}

// The close box: Unload takes the surface out of the picture, deletes it and ends the
// program at once.
TEST(FlyWindows, UnloadFreesTheSurfaceAndEnds) {
  for (const ProgramVariant* v : {&kFlyviewA, &kFlyviewD, &kFlyviewE}) {
    SCOPED_TRACE(v->Name);
    const int32_t bitmaps = LiveBitmapCount();
    ViewerRig rig(*v);
    StartUp(rig.Toolkit);
    const HBITMAP surface = rig.Viewer->Surface().hDIB;
    rig.Toolkit.CloseWindow();
    const std::vector<std::string> events = rig.Spy.Events();
    const std::vector<std::string> tail(events.end() - 2, events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Form_Unload", "Terminate"}));
    EXPECT_FALSE(rig.Spy.First("Terminate").HasSurface);  // freed by Unload already
    EXPECT_EQ(rig.Viewer->Surface().hDIB, 0u);
    EXPECT_EQ(rig.Viewer->Surface().hObjectReplaced, 0u);
    EXPECT_NE(rig.Toolkit.PictureBitmap(ControlId::Pic), surface);
    EXPECT_EQ(LiveBitmapCount(), bitmaps);
    EXPECT_TRUE(rig.State().Ended);
    EXPECT_EQ(rig.State().ExitStatus, 0);
    EXPECT_EQ(rig.State().Terminations, 1);
    EXPECT_FALSE(rig.Toolkit.Tick());
  }
}

// A surface that cannot be made during a layout is an uncaught error: reported with its
// number and message, the program ends non-zero, and nothing is left behind.
TEST(FormResize, FailedSurfaceEndsTheProgramWithTheReport) {
  for (const ProgramVariant* v : {&kFlyviewB, &kFlyviewF, &kStereoview}) {
    SCOPED_TRACE(v->Name);
    const int32_t bitmaps = LiveBitmapCount();
    {
      ViewerRig rig(*v);
      StartUp(rig.Toolkit);
      SetBitmapCreationFault(kErrorNotEnoughMemory);
      EXPECT_FALSE(rig.Toolkit.ResizeClient(800, 600));
      SetBitmapCreationFault(0);
      ASSERT_EQ(rig.State().MessageBoxes.size(), 1u);
      EXPECT_EQ(rig.State().MessageBoxes[0].Text,
                "Run-time error 1111:\n\nCannot create DIB section. GetLastError = 8.");
      EXPECT_EQ(rig.State().ExitStatus, kUncaughtErrorExitStatus);
      EXPECT_EQ(rig.State().Terminations, 1);
      EXPECT_EQ(rig.Viewer->Surface().hDIB, 0u);
    }
    EXPECT_EQ(LiveBitmapCount(), bitmaps);
  }
}

// A window that goes without the program's end (its toolkit already gone, or still there)
// leaves no bitmap behind.
TEST(Frm3D, GoingWithoutTerminateLeavesNoBitmap) {
  for (const ProgramVariant* v : {&kFlyviewA, &kFlyviewD, &kStereoview}) {
    for (bool toolkit_first : {true, false}) {
      SCOPED_TRACE(std::string(v->Name) + (toolkit_first ? " toolkit first" : " window first"));
      const int32_t bitmaps = LiveBitmapCount();
      auto toolkit = std::make_unique<ScriptedToolkit>(MakeWindowDefinition(*v));
      std::unique_ptr<frm3D> viewer = MakeViewer(*toolkit, *v);
      StartUp(*toolkit);
      ASSERT_EQ(LiveBitmapCount(), bitmaps + 1);
      if (toolkit_first) toolkit.reset();
      viewer.reset();
      toolkit.reset();
      EXPECT_EQ(LiveBitmapCount(), bitmaps);
    }
  }
}

}  // namespace
