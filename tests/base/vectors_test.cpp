/*
 * Checks the vector helpers against results worked out by hand: products, projection, rotation,
 * world axes and scaled addition. Cases with whole-number results are compared exactly, while
 * rotations get a small tolerance. Several cases use directions that are not of unit length, or
 * are zero, to pin down how the helpers treat them.
 */
#include "base/vectors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

TEST(VecCross, RightHanded) {
  const Vector3 z = VecCross({1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(z.x, 0);
  EXPECT_EQ(z.y, 0);
  EXPECT_EQ(z.z, 1);
  // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3. The dot product below is 4 +
  // 10 + 18 = 32.
  const Vector3 c = VecCross({1, 2, 3}, {4, 5, 6});
  EXPECT_EQ(c.x, -3);
  EXPECT_EQ(c.y, 6);
  EXPECT_EQ(c.z, -3);
  EXPECT_EQ(VecDot({1, 2, 3}, {4, 5, 6}), 32);
}

TEST(VecProject, ComponentAlongAnyLengthDirection) {
  Vector3 out;
  // The result is the length along the direction, not the raw dot product: 5*2 = 10, divided by
  // the direction's length 2, is 5.
  EXPECT_EQ(VecProject({3, 4, 5}, {0, 0, 2}, out), 5);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.z, 5);
  // A zero direction gives nothing.
  out = {9, 9, 9};
  // The nines put into out beforehand show that the zeros are really written and not left over.
  EXPECT_EQ(VecProject({3, 4, 5}, {0, 0, 0}, out), 0);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 0);
  EXPECT_EQ(out.z, 0);

  Vector3 v{3, 4, 5};
  // Neither the sign nor the length of the direction matters: the whole y part goes.
  VecRemoveComponent(v, {0, -7, 0});
  EXPECT_EQ(v.x, 3);
  EXPECT_EQ(v.y, 0);
  EXPECT_EQ(v.z, 5);
}

struct RotateCase {
  const char* name;
  Vector3 v, axis;
  double angle;
  Vector3 expect;
};

// GoogleTest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const RotateCase& c, std::ostream* os) { *os << c.name; }

class VecRotateCases : public ::testing::TestWithParam<RotateCase> {};

TEST_P(VecRotateCases, RightHandedAboutTheAxis) {
  const RotateCase& c = GetParam();
  Vector3 v = c.v;
  VecRotate(v, c.axis, c.angle);
  // kPi / 2 is only the nearest double to a quarter turn, so its cosine is not exactly 0.
  EXPECT_NEAR(v.x, c.expect.x, 1e-15);
  EXPECT_NEAR(v.y, c.expect.y, 1e-15);
  EXPECT_NEAR(v.z, c.expect.z, 1e-15);
}

// In KeepsTheAxialPart a half turn about z takes x from 1 to -1 and leaves z at 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, VecRotateCases,
    ::testing::Values(RotateCase{"QuarterTurnAboutZ", {0, 1, 0}, {0, 0, 1}, kPi / 2, {-1, 0, 0}},
                      RotateCase{"NonUnitAxis", {0, 1, 0}, {0, 0, 5}, kPi / 2, {-1, 0, 0}},
                      RotateCase{"KeepsTheAxialPart", {1, 0, 2}, {0, 0, 3}, kPi, {-1, 0, 2}},
                      RotateCase{"ParallelUnchanged", {0, 0, 2}, {0, 0, 1}, 1.0, {0, 0, 2}},
                      RotateCase{"ZeroAxisUnchanged", {1, 2, 3}, {0, 0, 0}, 1.0, {1, 2, 3}},
                      RotateCase{"ZeroVector", {0, 0, 0}, {1, 0, 0}, 1.0, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AxisVector, WorldAxesAndZero) {
  const struct {
    int32_t n;
    Vector3 v;
  } cases[] = {{1, {1, 0, 0}}, {2, {0, 1, 0}}, {3, {0, 0, 1}},
               {0, {0, 0, 0}}, {4, {0, 0, 0}}, {-3, {0, 0, 0}}};
  for (const auto& c : cases) {
    const Vector3 v = AxisVector(c.n);
    EXPECT_EQ(v.x, c.v.x) << c.n;
    EXPECT_EQ(v.y, c.v.y) << c.n;
    EXPECT_EQ(v.z, c.v.z) << c.n;
  }
}

TEST(VecAddScaled, AddsWithoutNormalising) {
  Vector3 v{1, 2, 3};
  // Half of 0,-2,4 is 0,-1,2, and adding it to 1,2,3 gives 1,1,5.
  VecAddScaled(v, {0, -2, 4}, 0.5);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, 1);
  EXPECT_EQ(v.z, 5);
}

}  // namespace
