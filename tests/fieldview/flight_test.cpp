// The explorer's flight: one tick is the viewers' tick arithmetic, operation by operation,
// with the key step scaled by the speed; paused, nothing moves.

#include "fieldview/flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "base/vectors.h"
#include "viewer/navigation.h"

namespace {

// One tick written out step by step: travel (dx, dy) in device pixels at ratio r, then the
// keys of the mask held, each moving by step.
void ReferenceTick(ViewCamera& c, int dx, int dy, double r, uint32_t held, double step) {
  // Travel becomes an angle of one thousandth per pixel, divided by the ratio: dy = 90 at ratio 2
  // gives p = -0.045. Right is the axis of this turn, so it needs no turning itself.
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
  // The pointers read the axes after both turns, so the keys move along the new directions.
  // Opposite keys held together are still added one after the other, in bit order, since rounding
  // can make that order show in the bits.
  for (int k = 0; k < 6; ++k)
    if (held & (1u << k)) VecAddScaled(c.Position, *moves[k].along, moves[k].sign * step);
  CameraUpdate(c);
}

ViewCamera StartCamera() {
  ViewCamera c;
  c.Position = {-0.9, 0, 0};
  c.Forward = {1, 0, 0};
  c.Up = {0, 0, 1};
  c.ViewDistance = 0.5;
  c.PixelsPerUnit = 3779.527587890625;
  CameraUpdate(c);
  return c;
}

// Compares the whole struct, derived fields included, with no tolerance: even 0 and -0 count as
// different.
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
    Flight flight;
    flight.camera = StartCamera();
    flight.doublings = t.doublings;
    ViewCamera expected = StartCamera();
    for (int tick = 0; tick < 3; ++tick) {
      FlyTick(flight, t.dx, t.dy, t.ratio, t.held);
      ReferenceTick(expected, t.dx, t.dy, t.ratio, t.held, 0.01 * std::pow(2.0, t.doublings));
    }
    EXPECT_TRUE(SameBits(flight.camera, expected))
        << "travel " << t.dx << "," << t.dy << " keys " << t.held << " doublings " << t.doublings;
  }
}

TEST(FlyTick, PausedMovesNothing) {
  Flight flight;
  flight.camera = StartCamera();
  flight.paused = true;
  FlyTick(flight, 100, 100, 1, 0b111111);
  EXPECT_TRUE(SameBits(flight.camera, StartCamera()));
}

// The viewers' tick changes the last bits of a tilted camera at every tick without travel or
// key; the explorer's camera rests there, so that its command stays the same.
TEST(FlyTick, AStillTickLeavesATiltedCameraBitForBit) {
  Flight flight;
  flight.camera = StartCamera();
  for (const auto& [dx, dy] : {std::pair{6, 0}, {0, 4}, {7, 3}, {-4, -6}})
    FlyTick(flight, dx, dy, 1, 0);
  const ViewCamera turned = flight.camera;
  ViewCamera viewers = turned;
  bool viewers_moved = false;
  for (int tick = 0; tick < 100; ++tick) {
    FlyTick(flight, 0, 0, 1, 0);
    const ViewCamera before = viewers;
    ReferenceTick(viewers, 0, 0, 1, 0, kKeyStep);
    viewers_moved = viewers_moved || !SameBits(viewers, before);
  }
  EXPECT_TRUE(viewers_moved) << "the case no longer shows the viewers' drift";
  EXPECT_TRUE(SameBits(flight.camera, turned));
}

TEST(FlightSpeed, DoublesAndHalvesWithinItsRange) {
  Flight flight;
  EXPECT_EQ(flight.Step(), kKeyStep);
  for (int k = 0; k < kSpeedDoublings; ++k) EXPECT_TRUE(flight.ChangeSpeed(+1));
  EXPECT_FALSE(flight.ChangeSpeed(+1));
  EXPECT_EQ(flight.Step(), kKeyStep * 1024);
  // From the top, 1024 = 2^10 times the key step, twice as many halvings lead back through the
  // start to 1/1024 of it. A change past either end returns false and leaves the step alone.
  for (int k = 0; k < 2 * kSpeedDoublings; ++k) EXPECT_TRUE(flight.ChangeSpeed(-1));
  EXPECT_FALSE(flight.ChangeSpeed(-1));
  EXPECT_EQ(flight.Step(), kKeyStep / 1024);
}

}  // namespace
