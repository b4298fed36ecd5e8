#include "raster/charge_discs.h"

#include <gtest/gtest.h>

#include <vector>

#include "viewer/array_view.h"

namespace {

struct Canvas {
  int32_t w, h;
  std::vector<RGBQUAD> memory;
  Image view;
  Canvas(int32_t w_, int32_t h_, RGBQUAD fill)
      : w(w_), h(h_), memory(size_t(w_) * size_t(h_), fill) {
    view = PackedImage(memory.data(), w, h);
  }
  RGBQUAD At(int32_t x, int32_t y) const { return memory[size_t(y) * size_t(w) + size_t(x)]; }
};

ViewCamera Camera() {
  ViewCamera cam;
  cam.Forward = {1, 0, 0};
  cam.Up = {0, 0, 1};
  cam.ViewDistance = 0.125;
  cam.PixelsPerUnit = 1000;
  CameraUpdate(cam);
  return cam;
}

FieldCharge Charge(double x, double q) {
  FieldCharge c;
  c.Position = {x, 0, 0};
  c.Charge = q;
  return c;
}

// A charge straight ahead is a disc of its sign's colour at the centre, ringed in white,
// with nothing drawn beyond its radius; the radius follows the depth down to the least.
TEST(DrawChargeDiscs, SignColourSizedByDepthNeverBelowTheLeast) {
  struct Case {
    double x, q;
  };
  // The depth is passed in units of ViewDistance: 0.5 / 0.125 = 4, for a radius of
  // kChargeDiscScale / 4 unless the least is larger. The charges 1 and -2 at one depth show that
  // only the sign matters, not the amount.
  for (const Case c : {Case{0.5, 1}, Case{0.5, -2}, Case{3, 1}, Case{100, -1}}) {
    // Odd sizes give an exact centre pixel, (50, 40).
    Canvas canvas(101, 81, RGBQUAD{});
    const ViewCamera cam = Camera();
    DrawChargeDiscs(canvas.view, {Charge(c.x, c.q)}, cam);
    const double r = ChargeDiscRadius(c.x / cam.ViewDistance);
    EXPECT_GE(r, kMinChargeDiscRadius);
    EXPECT_EQ(r, std::max(kMinChargeDiscRadius, kChargeDiscScale * cam.ViewDistance / c.x));
    EXPECT_TRUE(canvas.At(50, 40) == (c.q > 0 ? kPositiveChargeColour : kNegativeChargeColour));
    // Rounded down and then moved out by 2, so it lies beyond the radius: 6.5 gives 8.
    const int32_t edge = int32_t(r) + 2;
    EXPECT_TRUE(canvas.At(50 + edge, 40) == RGBQUAD{}) << c.x;
    EXPECT_TRUE(canvas.At(50, 40 - edge) == RGBQUAD{}) << c.x;
    EXPECT_FALSE(canvas.At(50 + int32_t(r) - 1, 40) == RGBQUAD{}) << c.x;
  }
}

// Behind the eye nothing is drawn; the channel switches keep the others as they were.
TEST(DrawChargeDiscs, BehindNothingAndTheChannelsAsSwitched) {
  const RGBQUAD grey{9, 9, 9, 0};
  Canvas behind(40, 30, grey);
  DrawChargeDiscs(behind.view, {Charge(-1, 1)}, Camera());
  for (const RGBQUAD& p : behind.memory) ASSERT_TRUE(p == grey);

  Canvas red(40, 30, grey), blue_green(40, 30, grey);
  // The first switch is for red, the second for green and blue together. A channel switched off
  // keeps the background's 9.
  DrawChargeDiscs(red.view, {Charge(1, 1)}, Camera(), true, false);
  DrawChargeDiscs(blue_green.view, {Charge(1, 1)}, Camera(), false, true);
  EXPECT_EQ(red.At(20, 15).rgbRed, kPositiveChargeColour.rgbRed);
  EXPECT_EQ(red.At(20, 15).rgbGreen, 9);
  EXPECT_EQ(red.At(20, 15).rgbBlue, 9);
  EXPECT_EQ(blue_green.At(20, 15).rgbRed, 9);
  EXPECT_EQ(blue_green.At(20, 15).rgbGreen, kPositiveChargeColour.rgbGreen);
  EXPECT_EQ(blue_green.At(20, 15).rgbBlue, kPositiveChargeColour.rgbBlue);
}

}  // namespace
