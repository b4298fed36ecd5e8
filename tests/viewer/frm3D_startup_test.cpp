// The three start-up sequences of the viewer window, event by event, and the state they
// leave: settings through the sliders, the camera, the scene built once, the first frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "frm3D_rig.h"
#include "program_table/slider_mapping.h"
#include "program_table/start_state.h"
#include "testing/same_points.h"

namespace {

using Events = std::vector<std::string>;

const Events kStereoStart = {
    "Form_Load",
    "Control_Resize DisplayPic",  // the display control sized as it is sited
    "Scroll_Change scrIntegStep",
    "Scroll_Change scrFallDown",
    "Scroll_Change scrEyes",
    "Scroll_Change scrPersp",
    "Form_Resize",
    "Control_Resize Pic",
    "Control_Resize DisplayPic"};
const Events kPanelStart = {"Form_Load",
                            "Scroll_Change scrIntegStep",
                            "Scroll_Change scrFallDown",
                            "Scroll_Change scrPersp",
                            "Form_Resize",
                            "Control_Resize Pic"};
const Events kPlainStart = {"Form_Load", "Form_Resize", "Control_Resize Pic"};

const Events& StartEvents(const ProgramVariant& v) {
  switch (v.Window) {
    case WindowKind::Stereo: return kStereoStart;
    case WindowKind::Panel: return kPanelStart;
    case WindowKind::Plain: return kPlainStart;
  }
  return kPlainStart;
}

bool SameVector(const Vector3& a, const Vector3& b) {
  return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

class Startup : public testing::TestWithParam<const ProgramVariant*> {};

TEST_P(Startup, EventsArriveInTheOrderOfTheSequence) {
  ViewerRig rig(*GetParam());
  StartUp(rig.Toolkit);
  EXPECT_EQ(rig.Spy.Events(), StartEvents(*GetParam()));
  EXPECT_TRUE(rig.State().Shown);
  EXPECT_FALSE(rig.State().Ended);
  EXPECT_TRUE(rig.State().MessageBoxes.empty());
}

// Slider notifications during loading only store and label: no scene, no repaint, the
// loading flag set; the scene is there from the first layout on, and the one layout
// repaints once.
TEST_P(Startup, LoadingNotificationsBuildAndDrawNothing) {
  const ProgramVariant& v = *GetParam();
  ViewerRig rig(v);
  StartUp(rig.Toolkit);
  int sliders = 0;
  for (const EventNote& n : rig.Spy.Notes) {
    if (n.Event.rfind("Scroll_Change", 0) != 0) continue;
    ++sliders;
    EXPECT_EQ(n.Tag, "Loading") << n.Event;
    EXPECT_EQ(n.PointCount, 0u) << n.Event;
    EXPECT_EQ(n.Refreshes, 0) << n.Event;
  }
  EXPECT_EQ(sliders, v.Window == WindowKind::Stereo ? 4 : v.Window == WindowKind::Panel ? 3 : 0);
  const EventNote& resize = rig.Spy.First("Form_Resize");
  EXPECT_EQ(resize.Tag, "");
  EXPECT_GT(resize.PointCount, 0u);
  EXPECT_EQ(resize.Refreshes, 0);  // the load itself neither renders nor repaints
  EXPECT_EQ(rig.Shown().Refreshes, 1);
  EXPECT_EQ(rig.Viewer->Tag(), "");
}

// The state start-up leaves: the same settings, camera and scene as the start-up state
// computed without a window.
TEST_P(Startup, LeavesTheStartupSettingsCameraAndScene) {
  const ProgramVariant& v = *GetParam();
  ViewerRig rig(v);
  StartUp(rig.Toolkit);
  const StartupSettings s = StartupSettingsFor(v);
  const frm3D& w = *rig.Viewer;
  EXPECT_EQ(w.Program().IntegStep, s.IntegStep);
  EXPECT_EQ(w.FallDownPower(), s.FallDownPower);
  EXPECT_EQ(w.EyeDistance(), s.EyeDistance);
  EXPECT_EQ(w.InitialViewDistance(), v.Settings.ViewDistance.Value);
  EXPECT_EQ(w.Program().Pi, 4 * std::atan(1.0));

  const ViewCamera expected = StartupCamera(v, DefaultPixelsPerUnit());
  const ViewCamera& cam = w.Program().Camera;
  EXPECT_TRUE(SameVector(cam.Position, expected.Position));
  EXPECT_TRUE(SameVector(cam.Forward, expected.Forward));
  EXPECT_TRUE(SameVector(cam.Up, expected.Up));
  EXPECT_TRUE(SameVector(cam.Right, expected.Right));
  EXPECT_EQ(cam.ViewDistance, expected.ViewDistance);
  EXPECT_EQ(cam.PixelsPerUnit, expected.PixelsPerUnit);
  EXPECT_TRUE(SameVector(cam.DepthAxis, expected.DepthAxis));
  EXPECT_TRUE(SameVector(cam.ScreenRight, expected.ScreenRight));

  PointArray points;
  ChargeArray charges;
  BuildStartupScene(v, points, charges);
  EXPECT_TRUE(SamePoints(w.Points(), points));
  EXPECT_EQ(w.Charges().size(), charges.size());

  struct Slider {
    ControlId id;
    int32_t position;
  };
  for (const Slider& slider :
       {Slider{ControlId::scrIntegStep, s.IntegStepPosition},
        Slider{ControlId::scrFallDown, s.FallDownPosition},
        Slider{ControlId::scrPersp, s.PerspPosition}, Slider{ControlId::scrEyes, s.EyesPosition}}) {
    if (slider.position < 0) {
      EXPECT_FALSE(rig.Toolkit.HasControl(slider.id)) << ControlName(slider.id);
    } else {
      EXPECT_EQ(rig.Toolkit.ScrollValue(slider.id), slider.position) << ControlName(slider.id);
    }
  }
}

// On a scaled desktop the camera starts with the single-precision measure widened, then
// times the device pixel ratio, and the surface has the picture's size in device pixels.
TEST_P(Startup, AScaledDesktopStartsAtDeviceResolution) {
  const ProgramVariant& v = *GetParam();
  for (double ratio : {2.0, 1.5}) {
    SCOPED_TRACE(ratio);
    ViewerRig rig(v);
    rig.State().DevicePixelRatio = ratio;
    StartUp(rig.Toolkit);
    const ViewCamera& cam = rig.Viewer->Program().Camera;
    EXPECT_EQ(cam.PixelsPerUnit, double(float(100 / 2.54 * 96)) * ratio);
    EXPECT_EQ(cam.PixelsPerUnit, DefaultPixelsPerUnit() * ratio);
    const ViewCamera expected = StartupCamera(v, DefaultPixelsPerUnit() * ratio);
    EXPECT_TRUE(SameVector(cam.ScreenRight, expected.ScreenRight));
    EXPECT_TRUE(SameVector(cam.ScreenUp, expected.ScreenUp));
    EXPECT_EQ(cam.ViewDistance, expected.ViewDistance);

    const ScriptedControl& picture = rig.Shown();
    const PixelSurface& surface = rig.Viewer->Surface();
    EXPECT_EQ(surface.w, int32_t(std::lround(picture.Width * ratio)));
    EXPECT_EQ(surface.h, int32_t(std::lround(picture.Height * ratio)));
    EXPECT_EQ(rig.Shown().ScreenW, surface.w);
    EXPECT_EQ(rig.Shown().ScreenH, surface.h);
  }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Startup, testing::ValuesIn(kAllPrograms), ProgramName);

// Step by step inside the load handlers, read from the state at each notification.
TEST(StartupStereo, SlidersComeBeforeTheCameraAndPerspectiveAfterIt) {
  ViewerRig rig(kStereoview);
  StartUp(rig.Toolkit);
  const std::vector<EventNote>& n = rig.Spy.Notes;
  ASSERT_EQ(n.size(), kStereoStart.size());
  EXPECT_FALSE(n[1].HasSurface);  // the display control makes its surface in this resize
  EXPECT_EQ(n[1].Tag, "");
  for (int i : {2, 3, 4}) {
    EXPECT_TRUE(n[i].HasSurface) << n[i].Event;
    EXPECT_TRUE(SameVector(n[i].Forward, Vector3{})) << n[i].Event;
    EXPECT_EQ(n[i].PixelsPerUnit, 0) << n[i].Event;
  }
  EXPECT_TRUE(SameVector(n[5].Forward, Vector3{1, 0, 0}));
  EXPECT_EQ(n[5].PixelsPerUnit, DefaultPixelsPerUnit());
  EXPECT_EQ(n[5].ViewDistance, 0);  // scrPersp's handler writes it
  // The step was asked for as 0.5, above the range: the slider's right end, 0.1.
  EXPECT_EQ(rig.Toolkit.ScrollValue(ControlId::scrIntegStep), 32767);
  EXPECT_EQ(rig.Viewer->Program().IntegStep, 0.1);
}

TEST(StartupPanel, SurfaceFirstThenSlidersThenCamera) {
  ViewerRig rig(kFlyviewA);
  StartUp(rig.Toolkit);
  const std::vector<EventNote>& n = rig.Spy.Notes;
  ASSERT_EQ(n.size(), kPanelStart.size());
  EXPECT_FALSE(n[0].HasSurface);
  for (int i : {1, 2}) {
    EXPECT_TRUE(n[i].HasSurface) << n[i].Event;
    EXPECT_TRUE(SameVector(n[i].Forward, Vector3{})) << n[i].Event;
    EXPECT_EQ(n[i].PixelsPerUnit, 0) << n[i].Event;
  }
  EXPECT_TRUE(SameVector(n[3].Forward, Vector3{1, 0, 0}));
  EXPECT_EQ(n[3].PixelsPerUnit, DefaultPixelsPerUnit());
}

// At load the window's own surface takes the picture's stored size in pixels; the first
// layout replaces it by one of the laid-out size.
TEST(StartupFly, LoadMakesTheSurfaceAtThePicturesStoredSize) {
  for (const ProgramVariant* v : {&kFlyviewC, &kFlyviewE}) {
    ViewerRig rig(*v);
    StartUp(rig.Toolkit);
    const EventNote& layout = rig.Spy.First("Form_Resize");
    EXPECT_TRUE(layout.HasSurface) << v->Name;
    EXPECT_EQ(layout.SurfaceW, 5865 / 15) << v->Name;
    EXPECT_EQ(layout.SurfaceH, 3795 / 15) << v->Name;
    EXPECT_GT(rig.Viewer->Surface().w, layout.SurfaceW) << v->Name;
  }
}

// Positions and labels after start-up, as the sliders were set from the start values.
TEST(StartupSliders, PositionsAndLabels) {
  struct Case {
    const ProgramVariant* Program;
    ControlId Slider, Label;
    int32_t Position;
    const char* Caption;
  };
  const Case cases[] = {
      {&kStereoview, ControlId::scrIntegStep, ControlId::lblInteg, 32767, "Integrate step: 0.1m"},
      {&kStereoview, ControlId::scrFallDown, ControlId::lblPow, 16069, "Falldown power: 2"},
      {&kStereoview, ControlId::scrPersp, ControlId::lblPersp, 4974, "Perspective: 0.125m"},
      {&kStereoview, ControlId::scrEyes, ControlId::lblEyes, 23111, "Distance between eyes: 0.01"},
      {&kFlyviewA, ControlId::scrIntegStep, ControlId::lblInteg, 10315, "Integrate step: 0.01m"},
      {&kFlyviewB, ControlId::scrIntegStep, ControlId::lblInteg, 10315, "Integrate step: 0.01m"},
      {&kFlyviewC, ControlId::scrIntegStep, ControlId::lblInteg, 3110, "Integrate step: 0.001m"},
      {&kFlyviewC, ControlId::scrFallDown, ControlId::lblPow, 16069, "Falldown power: 2"},
      {&kFlyviewC, ControlId::scrPersp, ControlId::lblPersp, 4974, "Perspective: 0.125m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Program->Name) + " " + ControlName(c.Slider));
    ViewerRig rig(*c.Program);
    StartUp(rig.Toolkit);
    EXPECT_EQ(rig.Toolkit.ScrollValue(c.Slider), c.Position);
    EXPECT_EQ(rig.Toolkit.Caption(c.Label), c.Caption);
  }
}

}  // namespace
