// The explorer's flight: one tick is the viewers' tick arithmetic, operation by operation,
// with the key step scaled by the speed; in orbit the pointer's travel turns nothing.

#include "explorer/explorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "base/vectors.h"
#include "flight/flight.h"
#include "viewer/navigation.h"

namespace {

// One tick written out step by step: travel (dx, dy) in device pixels at ratio r, then the
// keys of the mask held, each moving by step.
void ReferenceTick(ViewCamera& c, int dx, int dy, double r, uint32_t held, double step) {
  const double p = -dy / (1000.0 * r);
  VecRotate(c.Forward, c.Right, p);
  VecRotate(c.Up, c.Right, p);
  const double q = -dx / (1000.0 * r);
  VecRotate(c.Forward, AxisVector(3), q);
  VecRotate(c.Up, AxisVector(3), q);
  VecRotate(c.Right, AxisVector(3), q);
  const struct {
    const Vector3* along;
    double sign;
  } moves[] = {{&c.Forward, 1}, {&c.Forward, -1}, {&c.Right, -1},
               {&c.Right, 1},   {&c.Up, -1},      {&c.Up, 1}};
  for (int k = 0; k < 6; ++k)
    if (held & (1u << k)) VecAddScaled(c.Position, *moves[k].along, moves[k].sign * step);
  CameraUpdate(c);
}

// An explorer flying a dipole from (-0.9, 0, 0) along +x, z up, 0.5 m from the screen.
void StartFlight(Explorer& e) {
  Scene scene;
  scene.charges.push_back({{0, -0.1, 0}, 1, kRed});
  scene.charges.push_back({{0, 0.1, 0}, -1, kRed});
  e.Open(scene, "dipole.toml", false);
  e.Resize(1280, 720, 3779.527587890625);
  ASSERT_EQ(e.Set(SettingId::ViewDistance, 0.5), "");
  e.SetCamera({-0.9, 0, 0}, {1, 0, 0}, {0, 0, 1});
  e.SetMode(CameraMode::Fly);
}

void Hold(Explorer& e, uint32_t held) {
  e.ReleaseKeys();
  for (uint32_t bit = 1; bit < 64; bit <<= 1)
    if ((held & bit) != 0) e.KeyDown(bit);
}

bool SameBits(const ViewCamera& a, const ViewCamera& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct TickCase {
  int dx, dy;
  double ratio;
  uint32_t held;
  int doublings;
};

TEST(FlyTick, IsTheViewersTickAtTheFlightsSpeed) {
  const TickCase cases[] = {
      {0, 1, 1, 0, 0},
      {37, -12, 1, 0b000001, 0},
      {-250, 90, 2, 0b100101, 3},
      {5, 5, 1.5, 0b011010, -4},
      {0, 0, 1, 0b111111, kSpeedDoublings},
  };
  for (const TickCase& t : cases) {
    Explorer e(true);
    StartFlight(e);
    for (int k = 0; k < std::abs(t.doublings); ++k) e.ChangeSpeed(t.doublings > 0 ? 1 : -1);
    Hold(e, t.held);
    ViewCamera expected = e.Camera();
    for (int tick = 0; tick < 3; ++tick) {
      e.Tick(t.dx, t.dy, t.ratio);
      ReferenceTick(expected, t.dx, t.dy, t.ratio, t.held, 0.01 * std::pow(2.0, t.doublings));
    }
    EXPECT_TRUE(SameBits(e.Camera(), expected))
        << "travel " << t.dx << "," << t.dy << " keys " << t.held << " doublings " << t.doublings;
  }
}

TEST(FlyTick, InOrbitTheTravelTurnsNothingAndTheKeysStillMove) {
  Explorer e(true);
  StartFlight(e);
  e.SetMode(CameraMode::Orbit);
  ViewCamera expected = e.Camera();
  e.Tick(100, 100, 1);
  EXPECT_TRUE(SameBits(e.Camera(), expected));
  Hold(e, 0b000001);
  e.Tick(100, 100, 1);
  ReferenceTick(expected, 0, 0, 1, 0b000001, kKeyStep);
  EXPECT_TRUE(SameBits(e.Camera(), expected));
}

// The viewers' tick changes the last bits of a tilted camera at every tick without travel or
// key; the explorer's camera rests there, so that its command stays the same.
TEST(FlyTick, AStillTickLeavesATiltedCameraBitForBit) {
  Explorer e(true);
  StartFlight(e);
  for (const auto& [dx, dy] : {std::pair{6, 0}, {0, 4}, {7, 3}, {-4, -6}}) e.Tick(dx, dy, 1);
  const ViewCamera turned = e.Camera();
  ViewCamera viewers = turned;
  bool viewers_moved = false;
  for (int tick = 0; tick < 100; ++tick) {
    e.Tick(0, 0, 1);
    const ViewCamera before = viewers;
    ReferenceTick(viewers, 0, 0, 1, 0, kKeyStep);
    viewers_moved = viewers_moved || !SameBits(viewers, before);
  }
  EXPECT_TRUE(viewers_moved) << "the case no longer shows the viewers' drift";
  EXPECT_TRUE(SameBits(e.Camera(), turned));
}

TEST(FlightSpeed, DoublesAndHalvesWithinItsRange) {
  Explorer e(true);
  EXPECT_EQ(e.Step(), kKeyStep);
  for (int k = 0; k < kSpeedDoublings; ++k) EXPECT_TRUE(e.ChangeSpeed(+1));
  EXPECT_FALSE(e.ChangeSpeed(+1));
  EXPECT_EQ(e.Step(), kKeyStep * 1024);
  for (int k = 0; k < 2 * kSpeedDoublings; ++k) EXPECT_TRUE(e.ChangeSpeed(-1));
  EXPECT_FALSE(e.ChangeSpeed(-1));
  EXPECT_EQ(e.Step(), kKeyStep / 1024);
}

}  // namespace
