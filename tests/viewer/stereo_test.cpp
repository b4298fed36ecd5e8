#include "viewer/stereo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/testing/ignoring_events.h"
#include "platform/testing/scripted_toolkit.h"
#include "scene/layouts.h"
#include "viewer/bitmap_display.h"

namespace {

ViewCamera StraightAhead(double ppu, double view_distance) {
  ViewCamera cam;
  cam.Forward = {1, 0, 0};
  cam.Up = {0, 0, 1};
  cam.PixelsPerUnit = ppu;
  cam.ViewDistance = view_distance;
  CameraUpdate(cam);
  return cam;
}

// A turned and moved camera whose record CameraUpdate would not reproduce: its Forward is
// slightly off unit length, so only a copy of the whole record restores it.
ViewCamera TurnedCamera() {
  ViewCamera cam = StraightAhead(37.7952766418457, 0.125);
  CameraRotate(cam, 0.3, Vector3{0, 0, 1});
  CameraRotate(cam, -0.2, cam.Right);
  cam.Position = {-0.25, 0.05, 0.02};
  cam.Forward.y += 1e-3;
  return cam;
}

std::vector<uint8_t> Bytes(const PixelSurface& s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.Data.Elements());
  return {p, p + size_t(s.w) * size_t(s.h) * 4};
}

// Offset of each channel in a pixel: blue, green, red, fourth byte.
enum : size_t { kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3 };

size_t NonZero(const std::vector<uint8_t>& bytes, size_t channel) {
  size_t n = 0;
  for (size_t i = channel; i < bytes.size(); i += 4) n += bytes[i] != 0;
  return n;
}

// The field lines of the start-up layout, white, at the single-view programs' step.
PointArray FieldLines() {
  PointArray Points;
  ChargeArray Charges;
  MakeFieldLineScene(Points, Charges, kWhite, 2.0, 0.01, ComputePi());
  return Points;
}

// Surfaces with their own device context, freed at the end.
struct StereoTest : ::testing::Test {
  HDC dc = CreateDeviceContext();
  std::deque<PixelSurface> surfaces;  // stable addresses
  PixelSurface CurrentDIB;
  RenderState state;

  PixelSurface& NewSurface(int32_t w, int32_t h, uint8_t fill) {
    surfaces.emplace_back();
    DIBCreate32(w, h, surfaces.back(), dc);
    std::memset(static_cast<void*>(surfaces.back().Data.Elements()), fill, size_t(w) * h * 4);
    return surfaces.back();
  }
  void TearDown() override {
    for (PixelSurface& s : surfaces) DIBDelete(s);
    DeleteDeviceContext(dc);
  }
};

// Forwards to a lender and records what each pass saw: the camera while the surface is
// lent, and the pixels when it comes back.
struct RecordingLender final : SurfaceLender {
  SurfaceLender& lender;
  const PixelSurface& lent;
  const ViewCamera& camera;
  std::vector<std::string> calls;
  std::vector<ViewCamera> cameras;
  std::vector<std::vector<uint8_t>> images;
  bool loan_was_the_surface = true;

  RecordingLender(SurfaceLender& l, const PixelSurface& s, const ViewCamera& c)
      : lender(l), lent(s), camera(c) {}
  void GetDIB(PixelSurface& CurrentDIB) override {
    calls.push_back("GetDIB");
    lender.GetDIB(CurrentDIB);
    loan_was_the_surface = loan_was_the_surface &&
                           CurrentDIB.Data.Descriptor == lent.Data.Descriptor &&
                           CurrentDIB.hDIB == lent.hDIB;
    cameras.push_back(camera);
  }
  void RestoreDIB(PixelSurface& CurrentDIB) override {
    calls.push_back("RestoreDIB");
    images.push_back(Bytes(CurrentDIB));
    lender.RestoreDIB(CurrentDIB);
  }
};

void ExpectEmpty(const PixelSurface& s) {
  EXPECT_EQ(s.hDIB, 0u);
  EXPECT_EQ(s.w, 0);
  EXPECT_EQ(s.h, 0);
  EXPECT_EQ(s.Data.Descriptor, nullptr);
  EXPECT_EQ(s.hObjectReplaced, 0u);
}

TEST_F(StereoTest, NoEyeDistanceEqualsOnePassWithAllThreeChannels) {
  const PointArray Points = FieldLines();
  ViewCamera Camera = StraightAhead(37.7952766418457, 0.125);
  Camera.Position = {-0.3, 0, 0};
  PixelSurface& stereo = NewSurface(160, 120, 0x5A);
  PlainSurfaceLender lender(stereo);
  RenderStereo(false, Camera, 0.0, lender, CurrentDIB, Points, state);

  PixelSurface& single = NewSurface(160, 120, 0x5A);
  ViewCamera updated = Camera;
  CameraUpdate(updated);
  RenderPoints(RendererKind::DiscStereo, PixelImage(single), Points, updated, state, true);
  const std::vector<uint8_t> image = Bytes(stereo);
  EXPECT_EQ(image, Bytes(single));
  EXPECT_GT(NonZero(image, kRed), 1000u);  // a picture, not an empty frame
  EXPECT_EQ(NonZero(image, kAlpha), 0u);
}

TEST_F(StereoTest, CameraAndCurrentDIBEndExactlyAsTheyBegan) {
  const PointArray Points = FieldLines();
  ViewCamera Camera = TurnedCamera();
  const ViewCamera before = Camera;
  PixelSurface& s = NewSurface(64, 48, 0);
  PlainSurfaceLender lender(s);
  RenderStereo(false, Camera, 0.01, lender, CurrentDIB, Points, state);
  EXPECT_EQ(std::memcmp(&Camera, &before, sizeof(ViewCamera)), 0);
  ExpectEmpty(CurrentDIB);
}

TEST_F(StereoTest, RightEyeFillsBlueAndGreenThenLeftEyeAddsRedOverIt) {
  const PointArray Points = FieldLines();
  ViewCamera Camera = TurnedCamera();
  const double E = 0.01;
  PixelSurface& s = NewSurface(160, 120, 0xAB);  // cleared by the first pass
  PlainSurfaceLender plain(s);
  RecordingLender lender(plain, s, Camera);
  RenderStereo(false, Camera, E, lender, CurrentDIB, Points, state);

  ASSERT_EQ(lender.calls,
            (std::vector<std::string>{"GetDIB", "RestoreDIB", "GetDIB", "RestoreDIB"}));
  EXPECT_TRUE(lender.loan_was_the_surface);
  // Each pass drew from its eye: Position moved by +E and by -E along Right, then updated.
  ViewCamera right_eye = Camera, left_eye = Camera;
  VecAddScaled(right_eye.Position, Camera.Right, E);
  CameraUpdate(right_eye);
  VecAddScaled(left_eye.Position, Camera.Right, -E);
  CameraUpdate(left_eye);
  EXPECT_EQ(std::memcmp(&lender.cameras[0], &right_eye, sizeof(ViewCamera)), 0);
  EXPECT_EQ(std::memcmp(&lender.cameras[1], &left_eye, sizeof(ViewCamera)), 0);

  // After the first pass: no red, no fourth byte, the cyan image alone.
  const std::vector<uint8_t>& first = lender.images[0];
  EXPECT_EQ(NonZero(first, kRed), 0u);
  EXPECT_EQ(NonZero(first, kAlpha), 0u);
  EXPECT_GT(NonZero(first, kBlue), 1000u);
  PixelSurface& cyan = NewSurface(160, 120, 0);
  RenderPoints(RendererKind::DiscStereo, PixelImage(cyan), Points, right_eye, state, true, false,
               true);
  EXPECT_EQ(first, Bytes(cyan));

  // The second pass changes no blue or green and adds the red image over the first.
  const std::vector<uint8_t>& second = lender.images[1];
  for (size_t i = 0; i < second.size(); i += 4) {
    ASSERT_EQ(second[i + kBlue], first[i + kBlue]) << "pixel " << i / 4;
    ASSERT_EQ(second[i + kGreen], first[i + kGreen]) << "pixel " << i / 4;
  }
  EXPECT_GT(NonZero(second, kRed), 1000u);
  RenderPoints(RendererKind::DiscStereo, PixelImage(cyan), Points, left_eye, state, false, true,
               false);
  EXPECT_EQ(second, Bytes(cyan));
  EXPECT_EQ(Bytes(s), second);  // nothing after the last pass
}

struct OffsetCase {
  double E;  // eye distance, metres
  double D;  // distance of the point along Forward, metres
  double z;  // height of the point, metres
};
void PrintTo(const OffsetCase& c, std::ostream* os) {
  *os << "E " << c.E << ", D " << c.D << ", z " << c.z;
}

class StereoOffsetTest : public StereoTest, public ::testing::WithParamInterface<OffsetCase> {};

// Two viewpoints 2E apart looking in parallel: the red image of a point at distance D lies
// 2 E PixelsPerUnit ViewDistance / D pixels right of the cyan one, on the same rows.
TEST_P(StereoOffsetTest, RedImageLiesRightOfTheCyanOneAtTheSameHeight) {
  const OffsetCase c = GetParam();
  const double ppu = 100, view_distance = 0.5;
  ViewCamera Camera = StraightAhead(ppu, view_distance);
  PointArray Points{TracePoint{Vector3{c.D, 0, c.z}, kWhite}};
  const double offset = 2 * c.E * ppu * view_distance / c.D;
  const int32_t k = int32_t(std::nearbyint(offset));
  ASSERT_EQ(double(k), offset) << "cases use whole-pixel offsets";
  ASSERT_GT(k, 0);

  const int32_t w = 120, h = 90;
  PixelSurface& s = NewSurface(w, h, 0);
  PlainSurfaceLender lender(s);
  RenderStereo(false, Camera, c.E, lender, CurrentDIB, Points, state);

  size_t cyan_pixels = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const RGBQUAD p = s.Data(x, y);
      EXPECT_EQ(p.rgbGreen, p.rgbBlue);
      const uint8_t red_there = x + k < w ? s.Data(x + k, y).rgbRed : 0;
      ASSERT_EQ(red_there, p.rgbBlue) << "x " << x << " y " << y;
      if (x < k) {
        ASSERT_EQ(p.rgbRed, 0) << "x " << x << " y " << y;
      }
      cyan_pixels += p.rgbBlue != 0;
    }
  }
  EXPECT_GT(cyan_pixels, 4u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StereoOffsetTest,
                         ::testing::Values(OffsetCase{0.1, 2.0, 0.0},     // 5 pixels
                                           OffsetCase{0.02, 1.0, 0.25},   // 2 pixels, above
                                           OffsetCase{0.05, 0.5, -0.1}),  // 10 pixels, below
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(StereoTest, WhileLoadingNothingChanges) {
  const PointArray Points = FieldLines();
  ViewCamera Camera = TurnedCamera();
  const ViewCamera before = Camera;
  PixelSurface& s = NewSurface(32, 24, 0x77);
  const std::vector<uint8_t> image = Bytes(s);
  PlainSurfaceLender plain(s);
  RecordingLender lender(plain, s, Camera);
  RenderStereo(true, Camera, 0.01, lender, CurrentDIB, Points, state);
  EXPECT_TRUE(lender.calls.empty());
  EXPECT_EQ(Bytes(s), image);
  EXPECT_EQ(std::memcmp(&Camera, &before, sizeof(ViewCamera)), 0);
  ExpectEmpty(CurrentDIB);
}

// Forwards the control's resize to it, as the stereoscopic window does.
struct DisplayEvents final : IgnoringEvents {
  ctlBitmapDisplay* Pic = nullptr;
  void Control_Resize(ControlId id) override {
    if (id == ControlId::Pic) Pic->UserControl_Resize();
    if (id == ControlId::DisplayPic) Pic->Pic_Resize();
  }
  void Terminate() override { Pic->UserControl_Terminate(); }
};

TEST_F(StereoTest, DrawsIntoTheDisplayControlsOwnSurface) {
  WindowDefinition window;
  window.Controls.resize(2);
  window.Controls[0].Id = ControlId::Pic;
  window.Controls[0].Kind = ControlKind::DisplayControl;
  window.Controls[1].Id = ControlId::DisplayPic;
  window.Controls[1].Kind = ControlKind::Picture;
  window.Controls[1].Parent = ControlId::Pic;
  ScriptedToolkit toolkit(window);
  ctlBitmapDisplay display(toolkit);
  DisplayEvents events;
  events.Pic = &display;
  toolkit.SetWindowEvents(&events);
  toolkit.MoveControl(ControlId::Pic, 0, 0, 160, 120);
  ASSERT_EQ(display.Surface().w, 160);

  const PointArray Points = FieldLines();
  ViewCamera Camera = StraightAhead(37.7952766418457, 0.125);
  Camera.Position = {-0.3, 0, 0};
  RenderStereo(false, Camera, 0.01, display, CurrentDIB, Points, state);
  ExpectEmpty(CurrentDIB);

  PixelSurface& expected = NewSurface(160, 120, 0);
  PlainSurfaceLender plain(expected);
  ViewCamera same = StraightAhead(37.7952766418457, 0.125);
  same.Position = {-0.3, 0, 0};
  RenderStereo(false, same, 0.01, plain, CurrentDIB, Points, state);
  EXPECT_EQ(Bytes(display.Surface()), Bytes(expected));
  // Still the control's, selected into its picture, shown by its Refresh.
  EXPECT_EQ(toolkit.PictureBitmap(ControlId::DisplayPic), display.Surface().hDIB);
  display.Refresh();
  EXPECT_EQ(toolkit.Control(ControlId::DisplayPic).Screen, Bytes(expected));
  display.CleanUp();
}

}  // namespace
