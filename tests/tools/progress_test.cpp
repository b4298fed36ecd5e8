/*
 * Pins the exact text of a progress line: bar, percentage padded to three places and count, also
 * for a total of zero.
 */
#include "tools/fieldlines/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, FillsInProportion) {
  EXPECT_EQ(ProgressLine("frames", 0, 8, 8), "frames [        ]   0% 0/8");
  // 3 of 8 is 37.5 percent and shows as 37: the figure is cut, not rounded.
  EXPECT_EQ(ProgressLine("frames", 3, 8, 8), "frames [###     ]  37% 3/8");
  EXPECT_EQ(ProgressLine("frames", 8, 8, 8), "frames [########] 100% 8/8");
  EXPECT_EQ(ProgressLine("tracing", 0, 0, 4), "tracing [    ]   0% 0/0");
}

}  // namespace
