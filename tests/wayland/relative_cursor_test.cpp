// The cursor that relative motion moves: a read gives the place put plus the travel since,
// a put relative to the read keeps what arrives in between, a put outright drops it.
#include "platform/wayland/relative_cursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int64_t kUnit = RelativeCursor::kUnit;

TEST(RelativeCursor, ReadsThePlacePutPlusTheTravel) {
  RelativeCursor c;
  c.MoveTo(640, 400);
  EXPECT_EQ(c.X(), 640);
  EXPECT_EQ(c.Y(), 400);
  c.Travel(50 * kUnit, -3 * kUnit);
  EXPECT_EQ(c.X(), 690);
  EXPECT_EQ(c.Y(), 397);
}

TEST(RelativeCursor, APutBackRelativeToTheReadKeepsTheTravelThatCameSince) {
  RelativeCursor c;
  c.MoveTo(640, 400);
  c.Travel(50 * kUnit, 0);
  const int32_t read = c.X();
  c.Travel(7 * kUnit, 0);  // arrives between the read and the put-back
  c.MoveBy(640 - read, 0);
  EXPECT_EQ(c.X(), 647);
}

TEST(RelativeCursor, FractionsAddUpAndStayForTheNextRead) {
  RelativeCursor c;
  c.MoveTo(100, 100);
  for (int i = 0; i < 3; ++i) c.Travel(kUnit / 2, -kUnit / 2);
  EXPECT_EQ(c.X(), 101);  // 101.5: the pixel it lies in
  EXPECT_EQ(c.Y(), 98);   // 98.5
  c.MoveBy(100 - c.X(), 100 - c.Y());
  c.Travel(kUnit / 2, -kUnit / 2);
  EXPECT_EQ(c.X(), 101);  // the half left over and the new half: 100.5 + 0.5
  EXPECT_EQ(c.Y(), 100);  // 100.5 - 0.5
}

TEST(RelativeCursor, APutOutrightDropsTheTravelAndItsFraction) {
  RelativeCursor c;
  c.MoveTo(10, 10);
  c.Travel(kUnit * 5 + kUnit / 2, kUnit * 5 + kUnit / 2);
  c.MoveTo(10, 10);
  c.Travel(kUnit / 2, kUnit / 2);
  EXPECT_EQ(c.X(), 10);
  EXPECT_EQ(c.Y(), 10);
}

TEST(RelativeCursor, TravelFarPastAnyScreenStopsAtTheLimitOfAPixel) {
  RelativeCursor c;
  c.MoveTo(0, 0);
  for (int i = 0; i < 4; ++i) c.Travel(std::numeric_limits<int32_t>::max() * kUnit, 0);
  EXPECT_EQ(c.X(), std::numeric_limits<int32_t>::max());
  for (int i = 0; i < 8; ++i) c.Travel(std::numeric_limits<int32_t>::min() * kUnit, 0);
  EXPECT_EQ(c.X(), -std::numeric_limits<int32_t>::max());
}

}  // namespace
