#include "scene/tracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/message_box.h"
#include "platform/testing/recording_message_box.h"
#include "testing/same_points.h"

namespace {

constexpr RGBQUAD kColour{1, 2, 3, 4};

FieldCharge Charge(Vector3 at, double q) { return FieldCharge{at, q, kWhite}; }

double Dist(const Vector3& a, const Vector3& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

PointArray Trace(const ChargeArray& charges, double power, Vector3 seed, double step) {
  PointArray points;
  TraceFieldLine(points, charges, power, seed.x, seed.y, seed.z, kColour, step);
  return points;
}

TEST(TraceFieldLine, SingleChargeRunsToTheStepLimit) {
  const ChargeArray charges{Charge({0, 0, 0}, 1)};
  const Vector3 seed{0, 0, -0.5};
  const double s = 0.01;
  const PointArray points = Trace(charges, 2, seed, s);

  ASSERT_EQ(points.size(), size_t(kTraceStepLimit + 1));
  EXPECT_EQ(points.capacity(), points.size());
  // Straight out along the radius, one step apart, every point in the given colour.
  Vector3 prev = seed;
  for (const TracePoint& pt : points) {
    EXPECT_NEAR(Dist(pt.Position, prev), s, 1e-13);
    EXPECT_EQ(pt.Position.x, 0);
    EXPECT_EQ(pt.Position.y, 0);
    EXPECT_TRUE(pt.Colour == kColour);
    prev = pt.Position;
  }
  EXPECT_NEAR(Dist(points.back().Position, {0, 0, 0}), 0.5 + 4001 * s, 1e-10);
}

TEST(TraceFieldLine, FirstPointFollowsTheFieldAtTheSeed) {
  // Two charges whose fields at the seed are at right angles: the first step goes along
  // their sum.
  const ChargeArray charges{Charge({-1, 0, 0}, 1), Charge({0, -1, 0}, 1)};
  const PointArray points = Trace(charges, 2, {0, 0, 0}, 0.001);
  ASSERT_FALSE(points.empty());
  const double h = 0.001 / std::sqrt(2.0);
  EXPECT_NEAR(points[0].Position.x, h, 1e-18);
  EXPECT_NEAR(points[0].Position.y, h, 1e-18);
  EXPECT_EQ(points[0].Position.z, 0);
}

TEST(TraceFieldLine, ZeroFieldAtTheSeedAppendsNothing) {
  // Midway between two equal charges of the same sign.
  const ChargeArray charges{Charge({-1, 0, 0}, 1), Charge({1, 0, 0}, 1)};

  PointArray unallocated;
  TraceFieldLine(unallocated, charges, 2, 0, 0, 0, kColour, 0.01);
  EXPECT_TRUE(unallocated.empty());
  EXPECT_EQ(unallocated.capacity(), 0u);

  PointArray held(3);
  held[1].Position = {7, 8, 9};
  const PointArray before = held;
  TraceFieldLine(held, charges, 2, 0, 0, 0, kColour, 0.01);
  EXPECT_TRUE(SamePoints(held, before));
}

// A charge exactly one step away counts and does not end the line; one a little nearer is
// left out of the field and ends the line after that step's point. Either charge of the
// pair may be the near one.
struct StopCase {
  const char* name;
  size_t nearIndex;  // which element of Charges sits near the seed
  double seedX;      // the near charge is at the origin, the step is 0.5
  size_t points;     // points appended
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class TraceStopRadius : public ::testing::TestWithParam<StopCase> {};

TEST_P(TraceStopRadius, NearChargeEndsTheLine) {
  const StopCase& c = GetParam();
  const Vector3 far{0, 10, 0};
  ChargeArray charges(2);
  charges[c.nearIndex] = Charge({0, 0, 0}, 1);
  charges[1 - c.nearIndex] = Charge(far, 1);
  const PointArray points = Trace(charges, 2, {c.seedX, 0, 0}, 0.5);
  ASSERT_EQ(points.size(), c.points);
  if (c.points == 1) {
    // The one step went along the far charge's field alone.
    const Vector3 seed{c.seedX, 0, 0};
    const double d = Dist(seed, far);
    EXPECT_NEAR(points[0].Position.x, c.seedX + 0.5 * c.seedX / d, 1e-15);
    EXPECT_NEAR(points[0].Position.y, 0.5 * -10 / d, 1e-15);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceStopRadius,
    ::testing::Values(StopCase{"ExactlyOneStepFirst", 0, 0.5, kTraceStepLimit + 1},
                      StopCase{"ExactlyOneStepSecond", 1, 0.5, kTraceStepLimit + 1},
                      StopCase{"NearerFirst", 0, std::nextafter(0.5, 0.0), 1},
                      StopCase{"NearerSecond", 1, std::nextafter(0.5, 0.0), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TraceFieldLine, LineEndsOneStepPastTheChargeItReaches) {
  // A charge of strength 0 adds nothing to the field but still ends the line.
  const double s = 0.01;
  const Vector3 target{2, 0, 0};
  const ChargeArray charges{Charge({0, 0, 0}, 1), Charge(target, 0)};
  const PointArray points = Trace(charges, 2, {0.5, 0, 0}, s);

  ASSERT_GE(points.size(), 2u);
  ASSERT_LT(points.size(), size_t(kTraceStepLimit + 1));
  // The position of the last step was within s of the target; every earlier one was not.
  const size_t last = points.size() - 1;
  EXPECT_LT(Dist(points[last - 1].Position, target), s);
  for (size_t k = 0; k + 1 < last; ++k) EXPECT_GE(Dist(points[k].Position, target), s) << k;
  // The field is the first charge's alone, so the line stays on the x axis.
  for (const TracePoint& pt : points) {
    EXPECT_EQ(pt.Position.y, 0);
    EXPECT_EQ(pt.Position.z, 0);
  }
}

TEST(TraceFieldLine, NegativeTotalTracesTheNegatedSet) {
  const ChargeArray negative{Charge({0, -0.1, 0}, -1), Charge({0, 0.1, 0}, 0.5),
                             Charge({0.2, 0, 0.1}, -0.25)};
  ChargeArray negated = negative;
  for (FieldCharge& c : negated) c.Charge = -c.Charge;
  const ChargeArray callers = negative;

  const Vector3 seed{0.01, -0.09, 0.005};
  const PointArray a = Trace(negative, 2.5, seed, 0.002);
  const PointArray b = Trace(negated, 2.5, seed, 0.002);
  ASSERT_GT(a.size(), 1u);
  EXPECT_TRUE(SamePoints(a, b));
  // The caller's charges keep their signs.
  for (size_t k = 0; k < negative.size(); ++k) EXPECT_EQ(negative[k].Charge, callers[k].Charge);
}

TEST(TraceFieldLine, ZeroTotalKeepsTheSigns) {
  // With a total of exactly 0 the line runs from the positive charge to the negative one;
  // negating the pair would turn it round.
  const ChargeArray pair{Charge({0, -0.1, 0}, 1), Charge({0, 0.1, 0}, -1)};
  const PointArray points = Trace(pair, 2, {0.0101, -0.1, 0}, 0.01);
  ASSERT_FALSE(points.empty());
  EXPECT_GT(points[0].Position.x, 0.0101);  // away from the positive charge
  EXPECT_LT(Dist(points.back().Position, {0, 0.1, 0}), 0.02);
}

TEST(TraceFieldLine, AppendsAfterExistingPoints) {
  const ChargeArray charges{Charge({0, -0.1, 0}, 1), Charge({0, 0.1, 0}, -1)};
  const Vector3 seed{0.0101, -0.1, 0};
  const PointArray alone = Trace(charges, 2, seed, 0.01);

  PointArray points(3);
  for (size_t k = 0; k < 3; ++k) points[k].Position = {double(k), 1, 2};
  const PointArray front = points;
  TraceFieldLine(points, charges, 2, seed.x, seed.y, seed.z, kColour, 0.01);

  ASSERT_EQ(points.size(), 3 + alone.size());
  EXPECT_EQ(points.capacity(), points.size());
  EXPECT_TRUE(SamePoints(PointArray(points.begin(), points.begin() + 3), front));
  EXPECT_TRUE(SamePoints(PointArray(points.begin() + 3, points.end()), alone));
}

TEST(GrownRoom, ThousandThenHalfAgainRoundedToEven) {
  const struct {
    size_t room, grown;
  } cases[] = {{0, 1000}, {1000, 1500}, {1500, 2250}, {2, 3}, {3, 4}, {5, 8}, {7, 10}, {9, 14}};
  for (const auto& c : cases) EXPECT_EQ(GrownRoom(c.room), c.grown) << c.room;
}

TEST(TraceFieldLine, UnallocatedChargesShowsError32755PerCall) {
  RecordingMessageBoxHost boxes;
  ScopedMessageBoxHost scope(boxes);
  const ChargeArray none;

  PointArray points(2);
  points[0].Position = {1, 2, 3};
  const PointArray before = points;
  TraceFieldLine(points, none, 2, 0, 0, 0, kColour, 0.01);
  TraceFieldLine(points, none, 2, 0, 0, 0, kColour, 0.01);
  PointArray empty;
  TraceFieldLine(empty, none, 2, 0, 0, 0, kColour, 0.01);

  ASSERT_EQ(boxes.shown.size(), 3u);
  for (const auto& box : boxes.shown) {
    EXPECT_EQ(box.text, kMsgChargesUnallocated);
    EXPECT_EQ(box.title, AppTitle());
  }
  EXPECT_TRUE(SamePoints(points, before));
  EXPECT_TRUE(empty.empty());
}

// For the inverse-square law the flux of a +1 / -1 pair through a circle about their axis
// is fixed along a field line, so cos(theta+) - cos(theta-) stays constant, theta being the
// angle at each charge between the axis and the direction to the point.
double DipoleInvariant(const Vector3& p, const Vector3& plus, const Vector3& minus) {
  const Vector3 axis{minus.x - plus.x, minus.y - plus.y, minus.z - plus.z};
  const double len = Dist(plus, minus);
  auto cosAt = [&](const Vector3& c) {
    const Vector3 d{p.x - c.x, p.y - c.y, p.z - c.z};
    return (d.x * axis.x + d.y * axis.y + d.z * axis.z) / (len * Dist(p, c));
  };
  return cosAt(plus) - cosAt(minus);
}

// The largest drift of the invariant from its seed value over the lines from a few seeds,
// leaving out the points within two steps of a charge.
double WorstDipoleDrift(double step, double power) {
  const Vector3 plus{0, -0.1, 0}, minus{0, 0.1, 0};
  const ChargeArray pair{Charge(plus, 1), Charge(minus, -1)};
  double worst = 0;
  for (int i = 0; i < 12; ++i) {
    const double a = i * 0.5;
    const Vector3 seed{0.02 * std::cos(a), -0.1 + 0.02 * std::sin(a) * 0.5, 0.02 * std::sin(a)};
    const double at_seed = DipoleInvariant(seed, plus, minus);
    for (const TracePoint& pt : Trace(pair, power, seed, step)) {
      if (Dist(pt.Position, plus) < 2 * step || Dist(pt.Position, minus) < 2 * step) continue;
      worst = std::max(worst, std::abs(DipoleInvariant(pt.Position, plus, minus) - at_seed));
    }
  }
  return worst;
}

TEST(TraceFieldLine, DipoleLinesKeepTheFluxInvariant) {
  const double coarse = WorstDipoleDrift(0.01, 2);
  const double fine = WorstDipoleDrift(0.001, 2);
  const double finest = WorstDipoleDrift(0.0001, 2);
  EXPECT_LT(fine, 0.02);
  // First order in the step: ten times finer drifts about ten times less.
  EXPECT_LT(fine, coarse / 5);
  EXPECT_GT(fine, coarse / 20);
  EXPECT_LT(finest, fine / 5);
  EXPECT_GT(finest, fine / 20);
  // The invariant holds for the inverse-square law only.
  EXPECT_GT(WorstDipoleDrift(0.001, 3), 10 * fine);
}

}  // namespace
