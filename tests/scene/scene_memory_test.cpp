// How the tracer and the field-line layout use memory: growth of Points by the room
// policy, the spare room kept between the lines of one scene and cut once at the end, the
// storage of the replaced scene used again, and what a refused allocation leaves behind.
// Every allocation of this program goes through the counting allocator.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "base/message_box.h"
#include "platform/testing/recording_message_box.h"
#include "scene/layouts.h"
#include "scene/tracer.h"
#include "testing/counting_allocator.h"
#include "testing/same_points.h"

namespace {

constexpr RGBQUAD kColour{1, 2, 3, 0};

// One charge far from the seed: a straight line of 4000 + 1 points.
const ChargeArray& LoneCharge() {
  static const ChargeArray charges{FieldCharge{{0, 0, 0}, 1, kWhite}};
  return charges;
}
constexpr Vector3 kLoneSeed{0, 0, -0.5};
constexpr double kLoneStep = 0.01;
constexpr size_t kLonePoints = kTraceStepLimit + 1;

PointArray LoneLine() {
  PointArray line;
  TraceFieldLine(line, LoneCharge(), 2, kLoneSeed.x, kLoneSeed.y, kLoneSeed.z, kColour, kLoneStep);
  return line;
}

void KeepRoom(PointArray& points) {
  TraceFieldLineKeepingRoom(points, LoneCharge(), 2, kLoneSeed.x, kLoneSeed.y, kLoneSeed.z, kColour,
                            kLoneStep);
}

// The room of Points after each growth, from unallocated and from two elements.
constexpr size_t kRoomsFromNone[] = {1000, 1500, 2250, 3375, 5062, 7593, 11390};
constexpr size_t kRoomsFromTwo[] = {3,   4,   6,   9,   14,  21,   32,   48,   72,  108,
                                    162, 243, 364, 546, 819, 1228, 1842, 2763, 4144};

TEST(TraceFieldLineKeepingRoom, GrowsByHalfAgainAndKeepsTheSpareRoom) {
  const PointArray line = LoneLine();
  ASSERT_EQ(line.size(), kLonePoints);

  struct Case {
    size_t start;    // elements (and room) before the first line
    size_t room1;    // room after one line
    int64_t grows1;  // allocations during it
    size_t room2;    // room after a second line
    int64_t grows2;
  };
  const Case cases[] = {{0, kRoomsFromNone[4], 5, kRoomsFromNone[6], 2},
                        {2, kRoomsFromTwo[18], 19, 9324, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    PointArray points(c.start);
    for (size_t k = 0; k < c.start; ++k) points[k].Position = {double(k), 7, 8};
    const PointArray front = points;

    int64_t before = counting::Allocations();
    KeepRoom(points);
    EXPECT_EQ(counting::Allocations() - before, c.grows1);
    ASSERT_EQ(points.size(), c.start + kLonePoints);
    EXPECT_EQ(points.capacity(), c.room1);

    // The next line goes into the room left over before Points grows again.
    before = counting::Allocations();
    KeepRoom(points);
    EXPECT_EQ(counting::Allocations() - before, c.grows2);
    ASSERT_EQ(points.size(), c.start + 2 * kLonePoints);
    EXPECT_EQ(points.capacity(), c.room2);

    EXPECT_TRUE(SamePoints(points.data(), front.data(), c.start));
    EXPECT_TRUE(SamePoints(points.data() + c.start, line.data(), kLonePoints));
    EXPECT_TRUE(SamePoints(points.data() + c.start + kLonePoints, line.data(), kLonePoints));
  }
}

TEST(TraceFieldLineKeepingRoom, LineThatFitsAllocatesNothing) {
  ASSERT_EQ(LoneCharge().size(), 1u);  // made before counting
  PointArray points;
  points.reserve(2 * kLonePoints);
  const TracePoint* storage = points.data();
  const int64_t before = counting::Allocations();
  KeepRoom(points);
  KeepRoom(points);
  EXPECT_EQ(counting::Allocations() - before, 0);
  EXPECT_EQ(points.data(), storage);
  EXPECT_EQ(points.size(), 2 * kLonePoints);
}

TEST(TrimTracedPoints, CutsTheSpareRoomOnce) {
  const PointArray line = LoneLine();
  PointArray points;
  KeepRoom(points);
  ASSERT_GT(points.capacity(), points.size());

  int64_t before = counting::Allocations();
  TrimTracedPoints(points);
  EXPECT_EQ(counting::Allocations() - before, 1);
  EXPECT_EQ(points.capacity(), points.size());
  EXPECT_TRUE(SamePoints(points, line));

  // Already exact: nothing to do.
  before = counting::Allocations();
  TrimTracedPoints(points);
  EXPECT_EQ(counting::Allocations() - before, 0);
  EXPECT_TRUE(SamePoints(points, line));

  // No points: unallocated.
  PointArray none;
  none.reserve(10);
  TrimTracedPoints(none);
  EXPECT_EQ(none.capacity(), 0u);
}

// A growth refused halfway along the line: the tracer's handler shows one box and Points
// keeps every point appended until then, in both forms of the walk.
TEST(TracerMemoryFault, RefusedGrowthLeavesThePointsTracedSoFar) {
  const PointArray line = LoneLine();
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keeping room" : "TraceFieldLine");
    RecordingMessageBoxHost boxes;
    ScopedMessageBoxHost scope(boxes);
    PointArray points;
    counting::FailAllocationAfter(2);  // 1000 and 1500 granted, 2250 refused
    if (keep)
      KeepRoom(points);
    else
      TraceFieldLine(points, LoneCharge(), 2, kLoneSeed.x, kLoneSeed.y, kLoneSeed.z, kColour,
                     kLoneStep);
    ASSERT_TRUE(counting::Refused());
    counting::FailAllocationAfter(-1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Out of memory");
    ASSERT_EQ(points.size(), kRoomsFromNone[1]);
    EXPECT_EQ(points.capacity(), kRoomsFromNone[1]);
    EXPECT_TRUE(SamePoints(points.data(), line.data(), points.size()));
  }
}

// The scene of the field-line layout and where each of its lines starts.
struct Trace {
  PointArray points;
  std::vector<size_t> lineStart;  // 90 entries, then the end
};

Trace SceneWithLines(double power, double step) {
  Trace s;
  ChargeArray charges;
  MakeFieldLineScene(s.points, charges, kRed, power, step, ComputePi());
  size_t at = 2;
  for (double lift : kRingLifts) {
    for (int i = 0; i < kSeedsPerRing; ++i) {
      s.lineStart.push_back(at);
      const Vector3 seed = FieldLineSeed(lift, i, step, ComputePi());
      PointArray line;
      TraceFieldLine(line, charges, power, seed.x, seed.y, seed.z, kRed, step);
      at += line.size();
    }
  }
  s.lineStart.push_back(at);
  return s;
}

TEST(MakeFieldLineScene, RebuildUsesTheStorageOfTheSceneItReplaces) {
  const double power = 2;
  const PointArray coarse = SceneWithLines(power, 0.02).points;
  const PointArray fine = SceneWithLines(power, 0.005).points;
  ASSERT_EQ(fine.capacity(), fine.size());
  ASSERT_LT(coarse.size(), fine.size());

  // Whatever the scene being replaced, the result is the fresh scene, cut to size.
  struct Case {
    const char* name;
    PointArray before;
    double step;
    const PointArray* expect;
  };
  Case cases[] = {{"same scene", fine, 0.005, &fine},
                  {"from a smaller scene", coarse, 0.005, &fine},
                  {"from a larger scene", fine, 0.02, &coarse},
                  {"from unallocated", PointArray(), 0.005, &fine}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChargeArray charges(3);
    c.before.clear();  // as MakePoints leaves Points before a rebuild
    MakeFieldLineScene(c.before, charges, kRed, power, c.step, ComputePi());
    EXPECT_TRUE(SamePoints(c.before, *c.expect));
    EXPECT_EQ(c.before.capacity(), c.before.size());
    EXPECT_EQ(charges.size(), 2u);
  }

  // Replacing a scene of the same size allocates the charges and nothing else: the new
  // scene fills the old storage exactly. A larger old scene adds the one exact copy.
  struct Count {
    double step;
    const PointArray* expect;
    int64_t allocations;
  };
  for (const Count& c : {Count{0.005, &fine, 1}, Count{0.02, &coarse, 2}}) {
    SCOPED_TRACE(c.step);
    PointArray points = fine;
    const TracePoint* storage = points.data();
    ChargeArray charges;
    points.clear();
    const int64_t before = counting::Allocations();
    MakeFieldLineScene(points, charges, kRed, power, c.step, ComputePi());
    EXPECT_EQ(counting::Allocations() - before, c.allocations);
    EXPECT_TRUE(SamePoints(points, *c.expect));
    EXPECT_EQ(points.capacity(), points.size());
    if (c.allocations == 1) {
      EXPECT_EQ(points.data(), storage);
    }
  }
}

TEST(MakeFieldLineSceneMemoryFault, RefusedGrowthCutsOneLineAndTheRestFollows) {
  const double power = 2, step = 0.01;
  const Trace full = SceneWithLines(power, step);

  // From unallocated: the charges, the two markers, then the growths 3, 4, 6 ... in turn.
  // Refusing the growth from 819 cuts the scene at 819 points.
  RecordingMessageBoxHost boxes;
  ScopedMessageBoxHost scope(boxes);
  PointArray points;
  ChargeArray charges;
  counting::FailAllocationAfter(2 + 15);
  MakeFieldLineScene(points, charges, kRed, power, step, ComputePi());
  ASSERT_TRUE(counting::Refused());
  counting::FailAllocationAfter(-1);

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Out of memory");
  const size_t cut = kRoomsFromTwo[14];
  // The line that was being traced at the cut ends there; every later line is whole.
  size_t line = 0;
  while (full.lineStart[line + 1] <= cut) ++line;
  ASSERT_LT(full.lineStart[line], cut);
  const size_t lost = full.lineStart[line + 1] - cut;
  ASSERT_EQ(points.size(), full.points.size() - lost);
  EXPECT_EQ(points.capacity(), points.size());
  EXPECT_TRUE(SamePoints(points.data(), full.points.data(), cut));
  EXPECT_TRUE(SamePoints(points.data() + cut, full.points.data() + full.lineStart[line + 1],
                         points.size() - cut));
}

TEST(MakeFieldLineSceneMemoryFault, RefusedTrimLeavesTheWholeSceneUntrimmed) {
  const double power = 2, step = 0.01;
  const PointArray full = SceneWithLines(power, step).points;

  // Replacing a larger scene: the charges are granted, the exact copy is refused.
  PointArray points = SceneWithLines(power, 0.005).points;
  const size_t room = points.capacity();
  ASSERT_GT(room, full.size());
  points.clear();
  ChargeArray charges;
  RecordingMessageBoxHost boxes;
  ScopedMessageBoxHost scope(boxes);
  counting::FailAllocationAfter(1);
  MakeFieldLineScene(points, charges, kRed, power, step, ComputePi());
  ASSERT_TRUE(counting::Refused());
  counting::FailAllocationAfter(-1);

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Out of memory");
  EXPECT_TRUE(SamePoints(points, full));
  EXPECT_EQ(points.capacity(), room);
}

}  // namespace
