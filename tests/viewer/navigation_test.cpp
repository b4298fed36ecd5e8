// The navigation handlers on the scripted toolkit: the tick with the cursor captured at the
// screen centre, the movement keys, Esc, the picture's drags and the press marker.

#include "viewer/navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/vectors.h"
#include "platform/core/bitmaps.h"
#include "platform/testing/scripted_toolkit.h"
#include "raster/renderer.h"
#include "testing/program_name.h"
#include "viewer/frm3D.h"
#include "viewer/window_definition.h"

namespace {

// A started viewer on the scripted toolkit; the toolkit outlives the window.
struct Viewer {
  // The screen in device pixels, ratio of them to a layout pixel.
  explicit Viewer(const ProgramVariant& variant, double screen_w = 1920, double screen_h = 1080,
                  double ratio = 1)
      : Toolkit(MakeWindowDefinition(variant)) {
    Toolkit.State().ScreenWidth = screen_w;
    Toolkit.State().ScreenHeight = screen_h;
    Toolkit.State().DevicePixelRatio = ratio;
    Window = MakeViewer(Toolkit, variant);
    StartUp(Toolkit);
  }
  ViewCamera& Camera() { return Window->Program().Camera; }
  ScriptedState& State() { return Toolkit.State(); }
  int32_t Refreshes() {
    return Toolkit
        .Control(Window->Variant().Window == WindowKind::Stereo ? ControlId::DisplayPic
                                                                : ControlId::Pic)
        .Refreshes;
  }

  ScriptedToolkit Toolkit;
  std::unique_ptr<frm3D> Window;
};

void ExpectSameBits(const Vector3& actual, const Vector3& expected, const char* what) {
  EXPECT_EQ(actual.x, expected.x) << what;
  EXPECT_EQ(actual.y, expected.y) << what;
  EXPECT_EQ(actual.z, expected.z) << what;
}

void ExpectSameCamera(const ViewCamera& a, const ViewCamera& b) {
  ExpectSameBits(a.Position, b.Position, "Position");
  ExpectSameBits(a.Forward, b.Forward, "Forward");
  ExpectSameBits(a.Up, b.Up, "Up");
  ExpectSameBits(a.Right, b.Right, "Right");
  EXPECT_EQ(a.ViewDistance, b.ViewDistance);
  ExpectSameBits(a.DepthAxis, b.DepthAxis, "DepthAxis");
  ExpectSameBits(a.ScreenRight, b.ScreenRight, "ScreenRight");
  ExpectSameBits(a.ScreenUp, b.ScreenUp, "ScreenUp");
  EXPECT_EQ(a.PixelsPerUnit, b.PixelsPerUnit);
}

// One tick's camera arithmetic, written out step by step: travel up and left in pixels
// (divisor of them to a radian), then the keys held.
void ReferenceTick(ViewCamera& c, int32_t up, int32_t left, const std::set<int32_t>& keys,
                   double divisor = 1000.0) {
  const double p = up / divisor;
  VecRotate(c.Forward, c.Right, p);
  VecRotate(c.Up, c.Right, p);
  const double q = left / divisor;
  VecRotate(c.Forward, AxisVector(3), q);
  VecRotate(c.Up, AxisVector(3), q);
  VecRotate(c.Right, AxisVector(3), q);
  if (keys.count(kVkUp)) VecAddScaled(c.Position, c.Forward, 0.01);
  if (keys.count(kVkDown)) VecAddScaled(c.Position, c.Forward, -0.01);
  if (keys.count(kVkLeft)) VecAddScaled(c.Position, c.Right, -0.01);
  if (keys.count(kVkRight)) VecAddScaled(c.Position, c.Right, 0.01);
  if (keys.count(kVkControl)) VecAddScaled(c.Position, c.Up, -0.01);
  if (keys.count(kVkShift)) VecAddScaled(c.Position, c.Up, 0.01);
  CameraUpdate(c);
}

// The picture the window's points make through cam, drawn into a fresh w x h surface by
// the program's renderer, with the press marker on top when asked for.
std::vector<uint8_t> FreshPicture(const ProgramVariant& variant, const PointArray& points,
                                  const ViewCamera& cam, int32_t w, int32_t h,
                                  const DragState* marker = nullptr) {
  const HDC dc = CreateDeviceContext();
  PixelSurface surface;
  DIBCreate32(w, h, surface, dc);
  RenderState state;
  RenderPoints(variant.Drawing.Renderer, PixelImage(surface), points, cam, state, true);
  if (marker) MarkPress(PixelImage(surface), marker->DownX, marker->DownY);
  std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 4);
  std::memcpy(bytes.data(), surface.Data.Elements(), bytes.size());
  DIBDelete(surface);
  DeleteDeviceContext(dc);
  return bytes;
}

// KeyHeld reads the sign bit only: the toggle bit alone is not a held key.

struct KeyStateCase {
  bool Down;
  bool Toggled;
  bool Focused;
  bool Held;
};

TEST(KeyHeld, DownWhateverTheToggleState) {
  const KeyStateCase cases[] = {
      {false, false, true, false}, {false, true, true, false}, {true, false, true, true},
      {true, true, true, true},    {true, true, false, false},
  };
  for (const KeyStateCase& c : cases) {
    ScriptedToolkit toolkit(MakeWindowDefinition(kFlyviewA));
    toolkit.State().KeysDown[kVkShift] = c.Down;
    toolkit.State().KeysToggled[kVkShift] = c.Toggled;
    toolkit.State().Focused = c.Focused;
    EXPECT_EQ(KeyHeld(toolkit, kVkShift), c.Held)
        << "down " << c.Down << " toggled " << c.Toggled << " focused " << c.Focused;
  }
}

// The tick.

TEST(Timer1Timer, FirstTickCentresTheCursorBeforeReadingIt) {
  Viewer v(kFlyviewA);
  v.Toolkit.MoveCursor(100, 900);
  ViewCamera expected = v.Camera();
  const int32_t refreshes = v.Refreshes();
  ASSERT_TRUE(v.Toolkit.Tick());
  ReferenceTick(expected, 0, 0, {});
  ExpectSameCamera(v.Camera(), expected);
  const FlyState& fly = v.Window->Program().Fly;
  EXPECT_TRUE(fly.Started);
  EXPECT_EQ(fly.ScreenW, 1920);
  EXPECT_EQ(fly.ScreenH, 1080);
  EXPECT_EQ(fly.CenterX, 960);
  EXPECT_EQ(fly.CenterY, 540);
  EXPECT_EQ(fly.Cursor.x, 960);
  EXPECT_EQ(fly.Cursor.y, 540);
  EXPECT_EQ(v.State().Cursor.x, 960);
  EXPECT_EQ(v.State().Cursor.y, 540);
  EXPECT_NEAR(v.Camera().Forward.x, 1, 1e-15);
  EXPECT_EQ(v.Refreshes(), refreshes);  // the same camera: the frame shown already is this one
}

// A tick that would draw the frame on the screen again draws and shows nothing; any change
// of what a frame is drawn from (camera, scene, surface) or a marker drawn over the last
// frame shows at the next tick.
TEST(Timer1Timer, DrawsAndShowsOnlyWhenTheFrameWouldDiffer) {
  for (const ProgramVariant* variant : kAllPrograms) {
    SCOPED_TRACE(variant->Name);
    Viewer v(*variant);
    auto shows = [&](int32_t ticks) {
      const int32_t before = v.Refreshes();
      for (int32_t i = 0; i < ticks; ++i) EXPECT_TRUE(v.Toolkit.Tick());
      return v.Refreshes() - before;
    };
    EXPECT_EQ(shows(1), 0);  // the first tick centres the cursor: nothing moved
    v.Toolkit.MoveCursor(950, 530);
    EXPECT_EQ(shows(1), 1);   // turned
    shows(20);                // the basis settles to its last bit
    EXPECT_EQ(shows(50), 0);  // at rest
    v.Toolkit.PressKey(kVkUp);
    EXPECT_EQ(shows(3), 3);  // flying
    v.Toolkit.ReleaseKey(kVkUp);
    shows(20);
    EXPECT_EQ(shows(10), 0);
    // What the screen shows then is exactly a fresh render of the scene.
    v.Window->RenderView();
    const std::vector<uint8_t> shown =
        v.Toolkit
            .Control(v.Window->Variant().Window == WindowKind::Stereo ? ControlId::DisplayPic
                                                                      : ControlId::Pic)
            .Screen;
    const PixelSurface& surface = v.Window->Surface();
    ASSERT_EQ(shown.size(), size_t(surface.w) * size_t(surface.h) * 4);
    EXPECT_EQ(std::memcmp(shown.data(), surface.Data.Elements(), shown.size()), 0);
    if (!variant->Input.MouseHandlers) continue;
    // A right-drag leaves its marker on the screen; the next tick draws the scene over it.
    v.Toolkit.MouseDown(kRightButton, 100, 100);
    v.Toolkit.MouseMove(kRightButton, 104, 120);
    v.Toolkit.MouseUp(kRightButton, 104, 120);
    v.Toolkit.MouseDown(kRightButton, 100, 100);
    v.Toolkit.MouseMove(kRightButton, 100, 100);  // no travel: the camera stays, the mark shows
    EXPECT_EQ(shows(1), 1);
    EXPECT_EQ(shows(5), 0);
  }
}

// A tilted camera's basis never settles under ticks without travel or key: each such tick
// changes its last bits, as the tick's arithmetic does, and shows nothing; the frame on the
// screen is still what a render from the camera after them draws.
TEST(Timer1Timer, AfterATiltedTurnStillTicksKeepTheArithmeticAndShowNothing) {
  for (const ProgramVariant* variant : kAllPrograms) {
    SCOPED_TRACE(variant->Name);
    Viewer v(*variant);
    const ControlId pic =
        variant->Window == WindowKind::Stereo ? ControlId::DisplayPic : ControlId::Pic;
    ASSERT_TRUE(v.Toolkit.Tick());
    ViewCamera expected = v.Camera();
    for (const auto& [dx, dy] : {std::pair{6, 0}, {0, 4}, {7, 3}, {-4, -6}}) {
      v.Toolkit.MoveCursor(960 + dx, 540 + dy);
      ASSERT_TRUE(v.Toolkit.Tick());
      ReferenceTick(expected, -dy, -dx, {});
    }
    const int32_t refreshes = v.Refreshes();
    bool drifted = false;
    for (int tick = 0; tick < 300; ++tick) {
      const ViewCamera before = expected;
      ASSERT_TRUE(v.Toolkit.Tick());
      ReferenceTick(expected, 0, 0, {});
      drifted = drifted || std::memcmp(&before, &expected, sizeof expected) != 0;
    }
    EXPECT_TRUE(drifted) << "the turns no longer tilt the camera off its settled bits";
    ExpectSameCamera(v.Camera(), expected);
    EXPECT_EQ(v.Refreshes(), refreshes);
    const std::vector<uint8_t> shown = v.Toolkit.Control(pic).Screen;
    v.Window->RenderView();
    const PixelSurface& surface = v.Window->Surface();
    ASSERT_EQ(shown.size(), size_t(surface.w) * size_t(surface.h) * 4);
    EXPECT_EQ(std::memcmp(shown.data(), surface.Data.Elements(), shown.size()), 0);
    // The next travel draws again, from the camera the arithmetic left.
    v.Toolkit.MoveCursor(961, 540);
    ASSERT_TRUE(v.Toolkit.Tick());
    EXPECT_EQ(v.Refreshes(), refreshes + 1);
  }
}

TEST(Timer1Timer, TenPixelsLeftTurnsOneHundredthCounterClockwiseAboutZ) {
  Viewer v(kFlyviewB);
  ASSERT_TRUE(v.Toolkit.Tick());
  ViewCamera expected = v.Camera();
  v.Toolkit.MoveCursor(950, 540);
  ASSERT_TRUE(v.Toolkit.Tick());
  ReferenceTick(expected, 0, 10, {});
  ExpectSameCamera(v.Camera(), expected);
  EXPECT_NEAR(v.Camera().Forward.x, std::cos(0.01), 1e-15);
  EXPECT_NEAR(v.Camera().Forward.y, std::sin(0.01), 1e-15);
  EXPECT_NEAR(v.Camera().Forward.z, 0, 1e-15);
  EXPECT_NEAR(v.Camera().Right.x, std::sin(0.01), 1e-15);
  EXPECT_NEAR(v.Camera().Right.y, -std::cos(0.01), 1e-15);
  EXPECT_EQ(v.State().Cursor.x, 960);  // captured again
  EXPECT_EQ(v.Window->Program().Fly.Cursor.x, 950);
}

// On a scaled desktop the cursor travels in device pixels and the turn is 1/1000 radian per
// layout pixel: r device pixels turn exactly as far as one pixel at a ratio of 1.
TEST(Timer1Timer, OnAScaledDesktopTurnsPerLayoutPixel) {
  struct Case {
    double Ratio;
    double ScreenW, ScreenH;  // device pixels
    int32_t Left, Up;         // layout pixels of travel
  };
  for (const Case& c : {Case{2, 3840, 2160, 10, 7}, Case{1.5, 2880, 1620, 10, 6}}) {
    SCOPED_TRACE(c.Ratio);
    Viewer plain(kFlyviewB);
    ASSERT_TRUE(plain.Toolkit.Tick());
    plain.Toolkit.MoveCursor(960 - c.Left, 540 - c.Up);
    ASSERT_TRUE(plain.Toolkit.Tick());

    Viewer scaled(kFlyviewB, c.ScreenW, c.ScreenH, c.Ratio);
    ASSERT_TRUE(scaled.Toolkit.Tick());
    const int32_t centre_x = int32_t(c.ScreenW) / 2, centre_y = int32_t(c.ScreenH) / 2;
    EXPECT_EQ(scaled.State().Cursor.x, centre_x);
    EXPECT_EQ(scaled.State().Cursor.y, centre_y);
    const int32_t left = int32_t(c.Left * c.Ratio), up = int32_t(c.Up * c.Ratio);
    ViewCamera expected = scaled.Camera();
    scaled.Toolkit.MoveCursor(centre_x - left, centre_y - up);
    ASSERT_TRUE(scaled.Toolkit.Tick());
    ReferenceTick(expected, up, left, {}, 1000 * c.Ratio);
    ExpectSameCamera(scaled.Camera(), expected);
    ExpectSameBits(scaled.Camera().Forward, plain.Camera().Forward, "Forward");
    ExpectSameBits(scaled.Camera().Up, plain.Camera().Up, "Up");
    ExpectSameBits(scaled.Camera().Right, plain.Camera().Right, "Right");
    EXPECT_EQ(scaled.Camera().PixelsPerUnit, plain.Camera().PixelsPerUnit * c.Ratio);
    EXPECT_EQ(scaled.State().Cursor.x, centre_x);  // captured again
    EXPECT_EQ(scaled.Window->Program().Fly.Cursor.x, centre_x - left);
  }
}

TEST(Timer1Timer, CursorUpTiltsForwardTowardsUp) {
  Viewer v(kFlyviewF);
  ASSERT_TRUE(v.Toolkit.Tick());
  v.Toolkit.MoveCursor(960, 520);
  ASSERT_TRUE(v.Toolkit.Tick());
  EXPECT_NEAR(v.Camera().Forward.x, std::cos(0.02), 1e-15);
  EXPECT_NEAR(v.Camera().Forward.z, std::sin(0.02), 1e-15);
  EXPECT_NEAR(v.Camera().Up.x, -std::sin(0.02), 1e-15);
}

TEST(Timer1Timer, OppositeKeysCancelAndUpWithShiftMovesAlongBoth) {
  Viewer v(kFlyviewA);
  v.Toolkit.PressKey(kVkUp);
  v.Toolkit.PressKey(kVkDown);
  ASSERT_TRUE(v.Toolkit.Tick());
  ExpectSameBits(v.Camera().Position, {0, 0, 0}, "up and down");
  v.Toolkit.ReleaseKey(kVkDown);
  v.Toolkit.PressKey(kVkShift);
  ASSERT_TRUE(v.Toolkit.Tick());
  EXPECT_NEAR(v.Camera().Position.x, 0.01, 1e-17);
  EXPECT_NEAR(v.Camera().Position.y, 0, 1e-17);
  EXPECT_NEAR(v.Camera().Position.z, 0.01, 1e-17);
}

// A scripted flight: per tick the travel of the cursor and the keys held; the camera
// after all ticks is compared bit for bit with the step-by-step arithmetic.
struct FlightTick {
  int32_t Up;    // pixels the cursor moved up since the last tick
  int32_t Left;  // pixels it moved left
  std::set<int32_t> Keys;
};

class Flight : public testing::TestWithParam<const ProgramVariant*> {};

TEST_P(Flight, CameraAfterTicksWithKeysHeldIsExact) {
  const std::vector<FlightTick> script = {
      {0, 0, {kVkUp}},
      {3, -7, {kVkUp}},
      {-12, 25, {kVkUp, kVkRight}},
      {0, 0, {kVkLeft, kVkShift}},
      {40, 0, {kVkControl}},
      {0, -300, {kVkUp, kVkDown, kVkShift}},
      {1, 1, {}},
      {-2, 5, {kVkControl, kVkShift, kVkLeft, kVkRight, kVkUp}},
      {0, 0, {kVkUp, kVkLeft, kVkControl}},
  };
  Viewer v(*GetParam());
  ViewCamera expected = v.Camera();
  std::set<int32_t> held;
  for (const FlightTick& t : script) {
    for (int32_t key : held)
      if (!t.Keys.count(key)) v.Toolkit.ReleaseKey(key);
    for (int32_t key : t.Keys)
      if (!held.count(key)) v.Toolkit.PressKey(key);
    held = t.Keys;
    v.Toolkit.MoveCursor(960 - t.Left, 540 - t.Up);
    ASSERT_TRUE(v.Toolkit.Tick());
    // The first tick centres the cursor before reading it: no travel.
    const bool first = &t == &script.front();
    ReferenceTick(expected, first ? 0 : t.Up, first ? 0 : t.Left, t.Keys);
  }
  ExpectSameCamera(v.Camera(), expected);
  EXPECT_GT(v.Camera().Position.x, 0.04);  // it did fly
}

INSTANTIATE_TEST_SUITE_P(Programs, Flight, testing::ValuesIn(kAllPrograms), ProgramName);

// On another monitor the tick measures it as on the first tick: centre, and no turn.
TEST(Timer1Timer, ScreenIsMeasuredAgainOnlyOnAnotherMonitor) {
  Viewer v(kFlyviewA);
  ASSERT_TRUE(v.Toolkit.Tick());
  const ViewCamera before = v.Camera();
  v.State().ScreenWidth = 1280;
  v.State().ScreenHeight = 1024;
  ++v.State().ScreenChanges;
  v.Toolkit.MoveCursor(300, 200);
  ASSERT_TRUE(v.Toolkit.Tick());
  const FlyState& fly = v.Window->Program().Fly;
  EXPECT_EQ(fly.ScreenW, 1280);
  EXPECT_EQ(fly.CenterX, 640);
  EXPECT_EQ(fly.CenterY, 512);
  EXPECT_EQ(v.State().Cursor.x, 640);
  EXPECT_EQ(v.State().Cursor.y, 512);
  ExpectSameCamera(v.Camera(), before);
}

TEST(Timer1Timer, ScreenIsMeasuredOnceOnly) {
  Viewer v(kFlyviewA);
  ASSERT_TRUE(v.Toolkit.Tick());
  v.State().ScreenWidth = 800;
  v.State().ScreenHeight = 600;
  v.Toolkit.MoveCursor(300, 200);
  ASSERT_TRUE(v.Toolkit.Tick());
  EXPECT_EQ(v.Window->Program().Fly.ScreenW, 1920);
  EXPECT_EQ(v.State().Cursor.x, 799);  // the old centre, clamped to the new screen
  EXPECT_EQ(v.State().Cursor.y, 540);
}

// Esc.

struct CentreCase {
  double ScreenW, ScreenH;
  int32_t TickX, TickY;  // integer halving of the rounded size
  int32_t EscX, EscY;    // halving before rounding, halves to even
};

TEST(FormKeyDown, EscCentresTheCursorHalvingBeforeRounding) {
  const CentreCase cases[] = {
      {1920, 1080, 960, 540, 960, 540},
      {1923, 1083, 961, 541, 962, 542},  // 4n + 3: one pixel right and below
      {1921, 1081, 960, 540, 960, 540},  // 4n + 1: 960.5 goes to the even 960
      {1366, 767, 683, 383, 683, 384},
  };
  for (const CentreCase& c : cases) {
    Viewer v(kFlyviewA, c.ScreenW, c.ScreenH);
    ASSERT_TRUE(v.Toolkit.Tick());
    EXPECT_EQ(v.State().Cursor.x, c.TickX) << c.ScreenW;
    EXPECT_EQ(v.State().Cursor.y, c.TickY) << c.ScreenH;
    v.Toolkit.MoveCursor(5, 5);
    v.Toolkit.PressKey(kVkEscape);
    EXPECT_EQ(v.State().Cursor.x, c.EscX) << c.ScreenW;
    EXPECT_EQ(v.State().Cursor.y, c.EscY) << c.ScreenH;
  }
}

class EscKey : public testing::TestWithParam<const ProgramVariant*> {};

TEST_P(EscKey, TwiceLeavesTimerAndPointerAsTheyWere) {
  const ProgramVariant& variant = *GetParam();
  Viewer v(variant);
  const bool screen = variant.Input.Pointer == PointerScope::Screen;
  auto pointer = [&] {
    return screen ? v.State().ScreenPointer : v.Toolkit.Control(ControlId::Pic).Pointer;
  };
  const int32_t other_pointer =
      screen ? v.Toolkit.Control(ControlId::Pic).Pointer : v.State().ScreenPointer;
  ASSERT_TRUE(v.State().TimerEnabled);
  if (!screen) {
    EXPECT_EQ(pointer(), kCustomPointer);  // invisible over the picture
  }

  v.Toolkit.MoveCursor(10, 20);
  v.Toolkit.PressKey(kVkEscape);
  EXPECT_FALSE(v.State().TimerEnabled);
  EXPECT_EQ(pointer(), kDefaultPointer);
  EXPECT_EQ(v.State().Cursor.x, 960);
  EXPECT_EQ(v.State().Cursor.y, 540);
  EXPECT_FALSE(v.Toolkit.Tick());  // paused: the cursor moves freely
  v.Toolkit.MoveCursor(10, 20);
  EXPECT_EQ(v.State().Cursor.x, 10);

  v.Toolkit.PressKey(kVkEscape);
  EXPECT_TRUE(v.State().TimerEnabled);
  EXPECT_EQ(pointer(), kCustomPointer);
  EXPECT_EQ(v.State().Cursor.x, 960);
  EXPECT_EQ(v.State().Cursor.y, 540);
  EXPECT_TRUE(v.Toolkit.Tick());
  // The other pointer is never touched.
  EXPECT_EQ(screen ? v.Toolkit.Control(ControlId::Pic).Pointer : v.State().ScreenPointer,
            other_pointer);
}

TEST_P(EscKey, OtherKeysDoNothing) {
  Viewer v(*GetParam());
  const ViewCamera before = v.Camera();
  const int32_t pic_pointer = v.Toolkit.Control(ControlId::Pic).Pointer;
  v.Toolkit.MoveCursor(10, 20);
  for (int32_t key : {int32_t(kVkUp), int32_t(kVkShift), 65, 13, 26, 28, 0})
    ASSERT_TRUE(v.Toolkit.PressKey(key));
  EXPECT_TRUE(v.State().TimerEnabled);
  EXPECT_EQ(v.Toolkit.Control(ControlId::Pic).Pointer, pic_pointer);
  EXPECT_EQ(v.State().ScreenPointer, kDefaultPointer);
  EXPECT_EQ(v.State().Cursor.x, 10);
  ExpectSameCamera(v.Camera(), before);
}

INSTANTIATE_TEST_SUITE_P(Programs, EscKey, testing::ValuesIn(kAllPrograms), ProgramName);

// Drags on the picture.

class Drag : public testing::TestWithParam<const ProgramVariant*> {};

TEST_P(Drag, LeftTurnsByTheRoundedTravel) {
  Viewer v(*GetParam());
  ASSERT_TRUE(v.Toolkit.MouseDown(kLeftButton, 100.25f, 49.5f));
  EXPECT_EQ(v.Window->Drag().DownX, 100);
  EXPECT_EQ(v.Window->Drag().DownY, 50);  // 49.5 goes to the even 50
  ViewCamera expected = v.Camera();
  const int32_t refreshes = v.Refreshes();
  ASSERT_TRUE(v.Toolkit.MouseMove(kLeftButton, 103.4f, 47.5f));
  // dx = round(3.4) = 3, dy = round(-2.5) = -2
  CameraRotate(expected, -2 / 1000.0, expected.Right);
  CameraRotate(expected, 3 / 1000.0, AxisVector(3));
  ExpectSameCamera(v.Camera(), expected);
  EXPECT_EQ(v.Window->Drag().LastX, 103);
  EXPECT_EQ(v.Window->Drag().LastY, 48);
  EXPECT_EQ(v.Refreshes(), refreshes + 1);
  // Dragging right turns counter-clockwise seen from +z, dragging up tilts Forward down.
  EXPECT_GT(v.Camera().Forward.y, 0);
  EXPECT_LT(v.Camera().Forward.z, 0);
}

TEST_P(Drag, RightMovesAlongThePressRayByTheSenseOfCircling) {
  Viewer v(*GetParam());
  const PixelSurface& surface = v.Window->Surface();
  ASSERT_TRUE(v.Toolkit.MouseDown(kRightButton, 100, 50));
  const Vector3 ray = PixelRay(surface.w, surface.h, 100, 50, v.Camera());
  ExpectSameBits(v.Window->Drag().PressRay, ray, "PressRay");

  // Straight away from the press point: a = 0, the camera stays, the marker is drawn.
  ViewCamera expected = v.Camera();
  int32_t refreshes = v.Refreshes();
  ASSERT_TRUE(v.Toolkit.MouseMove(kRightButton, 110, 50));
  CameraMove(expected, 0, ray);
  ExpectSameCamera(v.Camera(), expected);
  ExpectSameBits(v.Camera().Position, {0, 0, 0}, "radial move");
  EXPECT_EQ(v.Refreshes(), refreshes + 1);
  for (int32_t row = 49; row <= 51; ++row)
    for (int32_t column = 99; column <= 101; ++column)
      EXPECT_EQ(surface.Data(column, row), kPressMarker) << column << ", " << row;

  // Round the press point: a = -((60 - 50) x 0 - (110.5 - 100) x 10) / 100000.
  ASSERT_TRUE(v.Toolkit.MouseMove(kRightButton, 110.5f, 60));
  CameraMove(expected, -((60.0 - 50) * 0 - (110.5 - 100) * 10) / 100000, ray);
  ExpectSameCamera(v.Camera(), expected);
  EXPECT_GT(VecDot(v.Camera().Position, ray), 0);  // forwards along the ray
  EXPECT_EQ(v.Window->Drag().LastX, 110);          // 110.5 goes to the even 110
  // The other way round moves back.
  ASSERT_TRUE(v.Toolkit.MouseMove(kRightButton, 100, 70));
  CameraMove(expected, -((70.0 - 50) * -10 - (100.0 - 100) * 10) / 100000, ray);
  ExpectSameCamera(v.Camera(), expected);
}

TEST_P(Drag, BothButtonsChangeNothingButTheLastPixel) {
  Viewer v(*GetParam());
  ASSERT_TRUE(v.Toolkit.MouseDown(kLeftButton, 10, 10));
  const ViewCamera before = v.Camera();
  const int32_t refreshes = v.Refreshes();
  for (int32_t buttons : {kLeftButton | kRightButton, 0, 4}) {
    ASSERT_TRUE(v.Toolkit.MouseMove(buttons, 30.5f + buttons, 41.5f));
    EXPECT_EQ(v.Window->Drag().LastX, int32_t(std::nearbyint(30.5 + buttons)));
    EXPECT_EQ(v.Window->Drag().LastY, 42);
  }
  ExpectSameCamera(v.Camera(), before);
  EXPECT_EQ(v.Refreshes(), refreshes);
  EXPECT_EQ(v.Window->Drag().DownX, 10);
}

TEST_P(Drag, MouseUpRedrawsOverTheMarker) {
  Viewer v(*GetParam());
  ASSERT_TRUE(v.Toolkit.MouseDown(kRightButton, 1, 1));
  ASSERT_TRUE(v.Toolkit.MouseMove(kRightButton, 5, 1));
  const PixelSurface& surface = v.Window->Surface();
  ASSERT_EQ(surface.Data(0, 0), kPressMarker);
  const int32_t refreshes = v.Refreshes();
  ASSERT_TRUE(v.Toolkit.MouseUp(kRightButton, 5, 1));
  EXPECT_EQ(v.Refreshes(), refreshes + 1);
  EXPECT_EQ(surface.Data(0, 0), (RGBQUAD{0, 0, 0, 0}));  // the scene is drawn anew
}

TEST_P(Drag, TickAndRightDragShowTheSceneThroughTheMovedCamera) {
  const ProgramVariant& variant = *GetParam();
  Viewer v(variant);
  const ScriptedControl& pic = v.Toolkit.Control(ControlId::Pic);
  v.Toolkit.PressKey(kVkUp);
  ASSERT_TRUE(v.Toolkit.Tick());
  v.Toolkit.MoveCursor(940, 530);
  ASSERT_TRUE(v.Toolkit.Tick());
  v.Toolkit.ReleaseKey(kVkUp);
  EXPECT_TRUE(pic.Screen ==
              FreshPicture(variant, v.Window->Points(), v.Camera(), pic.ScreenW, pic.ScreenH));
  EXPECT_EQ(pic.ScreenW, v.Window->Surface().w);

  ASSERT_TRUE(v.Toolkit.MouseDown(kRightButton, 300, 200));
  ASSERT_TRUE(v.Toolkit.MouseMove(kRightButton, 330, 170));
  ASSERT_TRUE(v.Toolkit.MouseMove(kRightButton, 360, 220));
  EXPECT_TRUE(pic.Screen == FreshPicture(variant, v.Window->Points(), v.Camera(), pic.ScreenW,
                                         pic.ScreenH, &v.Window->Drag()));
}

// On a scaled desktop the picture's mouse positions are device pixels of its image: a left
// drag turns 1/1000 radian per layout pixel, a right drag divides its product of offsets by
// 100000 times the ratio squared, so the same gesture does what it does at a ratio of 1.
TEST_P(Drag, OnAScaledDesktopTheSameGestureDoesTheSame) {
  Viewer plain(*GetParam());
  Viewer scaled(*GetParam(), 3840, 2160, 2);
  ASSERT_TRUE(plain.Toolkit.MouseDown(kLeftButton, 100, 50));
  ASSERT_TRUE(plain.Toolkit.MouseMove(kLeftButton, 103, 48));
  ASSERT_TRUE(scaled.Toolkit.MouseDown(kLeftButton, 200, 100));
  EXPECT_EQ(scaled.Window->Drag().DownX, 200);
  ViewCamera expected = scaled.Camera();
  ASSERT_TRUE(scaled.Toolkit.MouseMove(kLeftButton, 206, 96));
  CameraRotate(expected, -4 / 2000.0, expected.Right);
  CameraRotate(expected, 6 / 2000.0, AxisVector(3));
  ExpectSameCamera(scaled.Camera(), expected);
  ExpectSameBits(scaled.Camera().Forward, plain.Camera().Forward, "Forward");
  ExpectSameBits(scaled.Camera().Up, plain.Camera().Up, "Up");
  ExpectSameBits(scaled.Camera().Right, plain.Camera().Right, "Right");
  ASSERT_TRUE(plain.Toolkit.MouseUp(kLeftButton, 103, 48));
  ASSERT_TRUE(scaled.Toolkit.MouseUp(kLeftButton, 206, 96));

  // Round the press point by a quarter turn of 10 layout pixels: a = 0.001 at both ratios.
  ASSERT_TRUE(plain.Toolkit.MouseDown(kRightButton, 100, 50));
  ASSERT_TRUE(plain.Toolkit.MouseMove(kRightButton, 110, 50));
  ASSERT_TRUE(plain.Toolkit.MouseMove(kRightButton, 110, 60));
  const PixelSurface& surface = scaled.Window->Surface();
  ASSERT_TRUE(scaled.Toolkit.MouseDown(kRightButton, 200, 100));
  const Vector3 ray = PixelRay(surface.w, surface.h, 200, 100, scaled.Camera());
  ExpectSameBits(scaled.Window->Drag().PressRay, ray, "PressRay");
  expected = scaled.Camera();
  ASSERT_TRUE(scaled.Toolkit.MouseMove(kRightButton, 220, 100));
  ASSERT_TRUE(scaled.Toolkit.MouseMove(kRightButton, 220, 120));
  CameraMove(expected, 0, ray);
  CameraMove(expected, -((120.0 - 100) * 0 - (220.0 - 200) * 20) / 400000, ray);
  ExpectSameCamera(scaled.Camera(), expected);
  EXPECT_EQ(-((120.0 - 100) * 0 - (220.0 - 200) * 20) / 400000, 0.001);
  // Where the picture's centre is the same place at both ratios (an even size), the press is
  // on the same ray and the camera moves to the same point.
  const PixelSurface& plain_surface = plain.Window->Surface();
  if (plain_surface.w % 2 == 0 && plain_surface.h % 2 == 0)
    ExpectSameBits(scaled.Camera().Position, plain.Camera().Position, "Position");
  EXPECT_GT(VecDot(scaled.Camera().Position, ray), 0);
  // The press marker: 3 x 3 device pixels about the pressed one.
  for (int32_t row = 99; row <= 101; ++row)
    for (int32_t column = 199; column <= 201; ++column)
      EXPECT_EQ(surface.Data(column, row), kPressMarker) << column << ", " << row;
}

// The six single-view programs.
INSTANTIATE_TEST_SUITE_P(Programs, Drag,
                         testing::Values(&kFlyviewA, &kFlyviewB, &kFlyviewC, &kFlyviewD, &kFlyviewE,
                                         &kFlyviewF),
                         ProgramName);

TEST(Drag, StereoviewHasNoMouseHandlers) {
  Viewer v(kStereoview);
  const ViewCamera before = v.Camera();
  const int32_t refreshes = v.Refreshes();
  v.Window->Pic_MouseDown(kLeftButton, 10, 10);
  v.Window->Pic_MouseMove(kLeftButton, 50, 80);
  v.Window->Pic_MouseMove(kRightButton, 10, 80);
  v.Window->Pic_MouseUp(kLeftButton, 10, 80);
  ExpectSameCamera(v.Camera(), before);
  EXPECT_EQ(v.Refreshes(), refreshes);
}

// The press marker on a surface of its own.

struct MarkCase {
  int32_t x, y;
  std::vector<std::pair<int32_t, int32_t>> Painted;
};

TEST(MarkPress, PaintsTheThreeByThreeClippedToTheSurface) {
  constexpr int32_t w = 7, h = 5;
  const MarkCase cases[] = {
      {0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {w, h, {{w - 1, h - 1}}},
      {3, 2, {{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}},
      {-1, 2, {{0, 1}, {0, 2}, {0, 3}}},
      {-2, 2, {}},
      {w + 1, 0, {}},
      {INT32_MIN, INT32_MAX, {}},
  };
  const HDC dc = CreateDeviceContext();
  PixelSurface surface;
  DIBCreate32(w, h, surface, dc);
  for (const MarkCase& c : cases) {
    const RGBQUAD background{1, 2, 3, 4};
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) surface.Data(x, y) = background;
    MarkPress(PixelImage(surface), c.x, c.y);
    std::set<std::pair<int32_t, int32_t>> painted(c.Painted.begin(), c.Painted.end());
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        EXPECT_EQ(surface.Data(x, y), painted.count({x, y}) ? kPressMarker : background)
            << "mark at " << c.x << ", " << c.y << ": pixel " << x << ", " << y;
  }
  DIBDelete(surface);
  DeleteDeviceContext(dc);
  MarkPress(Image{}, 0, 0);  // an empty image has nothing to paint
}

TEST(RoundPixel, HalvesToEvenAndSaturates) {
  EXPECT_EQ(RoundPixel(2.5), 2);
  EXPECT_EQ(RoundPixel(3.5), 4);
  EXPECT_EQ(RoundPixel(-2.5), -2);
  EXPECT_EQ(RoundPixel(-0.6), -1);
  EXPECT_EQ(RoundPixel(1e20), INT32_MAX);
  EXPECT_EQ(RoundPixel(-1e20), INT32_MIN);
  EXPECT_EQ(RoundPixel(std::nan("")), 0);
}

}  // namespace
