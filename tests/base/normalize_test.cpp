/*
 * Runs VecNormalize over a table of vectors and checks both the returned length and the vector
 * left behind. Each row covers one kind of input: zero, negative zero, unit, not a number, or a
 * length that needs scaling.
 */
#include "base/vectors.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

struct NormalizeCase {
  const char* name;
  Vector3 in;
  double length;  // NaN: the returned length is not a number
  Vector3 out;
};

class VecNormalizeCases : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(VecNormalizeCases, ReturnsLengthAndScales) {
  const NormalizeCase& c = GetParam();
  Vector3 v = c.in;
  const double L = VecNormalize(v);
  // NaN never equals itself, so EXPECT_EQ could not confirm it.
  if (std::isnan(c.length))
    EXPECT_TRUE(std::isnan(L));
  else
    EXPECT_EQ(L, c.length);
  // Bit for bit, so that a vector left alone keeps even the sign of its zeros.
  EXPECT_EQ(std::bit_cast<uint64_t>(v.x), std::bit_cast<uint64_t>(c.out.x));
  EXPECT_EQ(std::bit_cast<uint64_t>(v.y), std::bit_cast<uint64_t>(c.out.y));
  EXPECT_EQ(std::bit_cast<uint64_t>(v.z), std::bit_cast<uint64_t>(c.out.z));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// In ThreeFourFive the length is sqrt(9 + 0 + 16) = 5, giving 3/5 = 0.6 and 4/5 = 0.8. The rows
// for zero, unit and NaN lengths expect their input back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, VecNormalizeCases,
    ::testing::Values(NormalizeCase{"Zero", {0, 0, 0}, 0, {0, 0, 0}},
                      NormalizeCase{"NegativeZeros", {-0.0, -0.0, 0}, 0, {-0.0, -0.0, 0}},
                      NormalizeCase{"ThreeFourFive", {3, 0, 4}, 5, {0.6, 0, 0.8}},
                      NormalizeCase{"UnitLeftAlone", {0, -1, 0}, 1, {0, -1, 0}},
                      NormalizeCase{"NotANumber", {kNaN, 1, 0}, kNaN, {kNaN, 1, 0}},
                      NormalizeCase{"Scaled", {0, 0, -2}, 2, {0, 0, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
