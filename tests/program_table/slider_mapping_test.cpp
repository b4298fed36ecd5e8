/*
 * Checks the slider arithmetic in both directions, from bar position to value and from value back
 * to position, and the text made from a value. A value is lo + (hi - lo) * t^curve, with t the
 * part of the track covered; the way back takes the root and rounds to a whole position. The real
 * sliders serve for the ends and the round trip, small made-up tracks for results that can be
 * worked out by hand.
 */
#include "program_table/slider_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const SliderScale* const kSliders[] = {&kIntegStepSlider, &kFallDownSlider, &kPerspSlider,
                                       &kEyesSlider};

TEST(GetBarValue, EndsGiveLoAndHi) {
  const struct {
    const SliderScale* scale;
    double atMin, atMax;
  } cases[] = {{&kIntegStepSlider, 0.0001, 0.1},
               {&kFallDownSlider, 0.1, 8},
               {&kPerspSlider, 0.01, 5},
               {&kEyesSlider, 0.0001, 0.02}};
  for (const auto& c : cases) {
    // Compared exactly, with no tolerance: the formula may leave no rounding error at either end
    // of the track.
    EXPECT_EQ(SliderValue(*c.scale, kBarMin), c.atMin) << c.scale->Name;
    EXPECT_EQ(SliderValue(*c.scale, kBarMax), c.atMax) << c.scale->Name;
  }
}

// Curve 2 squares the half: 1 + (9 - 1) * 0.5 * 0.5 = 3.
TEST(GetBarValue, HalfWayAlongTheTrackGivesAQuarterOfTheRange) {
  // A track of three positions has its middle exactly half-way.
  EXPECT_EQ(GetBarValue(1, 1, 9, 2, 0, 2), 3);
  EXPECT_EQ(GetBarValue(1, 0.01, 5, 2, 0, 2), 0.01 + (5 - 0.01) / 4);
  // Curve 1 is linear.
  EXPECT_EQ(GetBarValue(1, 1, 9, 1, 0, 2), 5);
}

// NaN compares false with every number, so it has a row of its own: it has to land on the left end
// and not reach the conversion to an integer.
TEST(BarPositionFor, OutsideTheRangeGoesToTheNearerEnd) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    int32_t position;
  } cases[] = {{0.5, kBarMax}, {0.1, kBarMax}, {1e300, kBarMax}, {0.0001, kBarMin},
               {0, kBarMin},   {-3, kBarMin},  {nan, kBarMin}};
  for (const auto& c : cases)
    EXPECT_EQ(SliderPosition(kIntegStepSlider, c.value), c.position) << c.value;
}

TEST(BarPositionFor, SquareRootCurveRoundedHalfToEven) {
  // Track 0..4, range 0..16, curve 2: position = 4 * sqrt(value / 16).
  const struct {
    // The values are squares of multiples of a quarter, so the roots are exact and the ties are
    // real ones: 12.25 / 16 has the root 0.875, and 4 * 0.875 is 3.5.
    double value;
    int32_t position;
  } cases[] = {{4, 2},
               {1, 1},
               {9, 3},
               {1.5625, 1} /* 1.25 */,
               {0.5625, 1} /* 0.75 */,
               {6.25, 2} /* 2.5 -> 2 */,
               {12.25, 4} /* 3.5 -> 4 */,
               {0.25, 0} /* 0.5 -> 0 */};
  for (const auto& c : cases)
    EXPECT_EQ(BarPositionFor(c.value, 0, 16, 2, 0, 4), c.position) << c.value;
}

TEST(BarPositionFor, EveryPositionSurvivesTheRoundTrip) {
  for (const SliderScale* scale : kSliders)
    for (int32_t p = kBarMin; p <= kBarMax; ++p)
      ASSERT_EQ(SliderPosition(*scale, SliderValue(*scale, p)), p) << scale->Name;
}

// Trailing zeros go after rounding: 0.12498 to four decimals is 0.1250 and shows as 0.125, while
// 0.0000499 rounds away to a bare 0.
TEST(FormatRounded, ShortestPlainDecimal) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {{0.0099998950488139164, 6, "0.01"},
               {0.1, 6, "0.1"},
               {1.9999030087549974, 3, "2"},
               {0.12498435283039018, 4, "0.125"},
               {0.0001, 4, "0.0001"},
               {5, 4, "5"},
               {0.0000499, 4, "0"},
               {0.00015, 6, "0.00015"},
               {7.98765, 3, "7.988"},
               {0.125, 2, "0.12"} /* tie to even */,
               {0.375, 2, "0.38"},
               {2.5, 0, "2"},
               {0.00123456789, 6, "0.001235"}};
  for (const auto& c : cases) EXPECT_EQ(FormatRounded(c.value, c.decimals), c.text) << c.value;
}

TEST(SliderCaption, PrefixValueSuffix) {
  EXPECT_EQ(SliderCaption(kIntegStepSlider, 0.0099998950488139164), "Integrate step: 0.01m");
  EXPECT_EQ(SliderCaption(kFallDownSlider, 1.9999030087549974), "Falldown power: 2");
  EXPECT_EQ(SliderCaption(kPerspSlider, 0.12498435283039018), "Perspective: 0.125m");
  EXPECT_EQ(SliderCaption(kEyesSlider, 0.0099995895660502949), "Distance between eyes: 0.01");
}

}  // namespace
