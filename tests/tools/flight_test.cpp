#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/vectors.h"
#include "tools/fieldlines/flight_path.h"
#include "tools/fieldlines/frame_names.h"

namespace {

const std::string kHeader = "t,x,y,z,fx,fy,fz,ux,uy,uz\n";

TEST(ParseFlightPath, ReadsEveryRowInOrder) {
  // The rows end in CRLF, in LF and in nothing at all, so one text covers the three endings.
  const FlightResult r = ParseFlightPath(
      kHeader + "0,1,2,3,1,0,0,0,0,1\r\n0.5,-1e-3,0,0,0,1,0,1,0,0\n2,0,0,0,0,0,-1,0,1,0", "f.csv");
  ASSERT_TRUE(std::holds_alternative<std::vector<FlightPose>>(r))
      << std::get<FlightError>(r).message;
  const std::vector<FlightPose>& p = std::get<std::vector<FlightPose>>(r);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].pos.y, 2);
  EXPECT_EQ(p[1].t, 0.5);
  EXPECT_EQ(p[1].pos.x, -1e-3);
  EXPECT_EQ(p[1].up.x, 1);
  EXPECT_EQ(p[2].forward.z, -1);
}

// Every refusal names the file and the line it found wrong.
TEST(ParseFlightPath, RefusesWithTheLine) {
  struct Case {
    std::string text;
    std::string place;
  };
  const Case cases[] = {
      {"", "f.csv:1: "},
      {kHeader, "f.csv:2: "},
      {"t,x,y,z,fx,fy,fz,ux,uy\n0,0,0,0,1,0,0,0,0,1\n", "f.csv:1: "},
      {" " + kHeader + "0,0,0,0,1,0,0,0,0,1\n", "f.csv:1: "},
      {kHeader + "0,0,0,0,1,0,0,0,0,1\n\n", "f.csv:3: "},
      {kHeader + "0,0,0,0,1,0,0,0,0\n", "f.csv:2: "},
      {kHeader + "0,0,0,0,1,0,0,0,0,1,5\n", "f.csv:2: "},
      {kHeader + "0,0,0,0,1,0,0,0,0,1 \n", "f.csv:2: "},
      {kHeader + "0,0,0,0,1,0,0,0,0,1\n1,0,nan,0,1,0,0,0,0,1\n", "f.csv:3: "},
      {kHeader + "0,0,0,0,1,0,0,0,0,inf\n", "f.csv:2: "},
      {kHeader + "0,0,0,0,1e999,0,0,0,0,1\n", "f.csv:2: "},
      {kHeader + "0,0,0,0,x,0,0,0,0,1\n", "f.csv:2: "},
      {kHeader + "0,0,0,0,0,0,0,0,0,1\n", "f.csv:2: "},
      {kHeader + "0,0,0,0,1,0,0,-3,0,0\n", "f.csv:2: "},
      {kHeader + "0;0;0;0;1;0;0;0;0;1\n", "f.csv:2: "},
  };
  for (const Case& c : cases) {
    const FlightResult r = ParseFlightPath(c.text, "f.csv");
    ASSERT_TRUE(std::holds_alternative<FlightError>(r)) << c.text;
    const std::string& m = std::get<FlightError>(r).message;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(m.rfind(c.place, 0), 0u) << c.text << " -> " << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
}

TEST(FrameNamePattern, OneNumberFieldAndPercentSigns) {
  struct Case {
    const char* pattern;
    int64_t n;
    const char* name;  // nullptr: refused
  };
  // The width is a minimum: 123 through %02d stays 123. A doubled percent sign stands for one
  // literal percent and is no number field, so "f%%d.png" is refused for having none.
  const Case cases[] = {
      {"f%05d.png", 42, "f00042.png"},
      {"d/%d.raw", 7, "d/7.raw"},
      {"%3d.png", 5, "  5.png"},
      {"100%%-%02d.png", 123, "100%-123.png"},
      {"f%d.png", 0, "f0.png"},
      {"a b;'c'%04d.png", 3, "a b;'c'0003.png"},
      {"f.png", 0, nullptr},
      {"f%s.png", 0, nullptr},
      {"f%d%d.png", 0, nullptr},
      {"f%.png", 0, nullptr},
      {"f%", 0, nullptr},
      {"f%021d.png", 0, nullptr},
      {"f%-5d.png", 0, nullptr},
      {"f%%d.png", 0, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<FrameNamePattern> p = ParseFrameNamePattern(c.pattern);
    EXPECT_EQ(p.has_value(), c.name != nullptr) << c.pattern;
    // A mismatch is already reported above; this guard keeps the loop from reading an empty
    // optional or a null name.
    if (p && c.name) {
      EXPECT_EQ(FrameName(*p, c.n), c.name) << c.pattern;
    }
  }
}

double Distance(const Vector3& a, const Vector3& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// An orbit keeps its distance and height, looks at the centre and turns once.
TEST(OrbitPoses, CircleAboutTheCentreLookingAtIt) {
  const Vector3 centre{0.1, 0.2, 0.3}, start{-0.5, 0.2, 0.4}, up{0, 0, 2};
  // The last argument, 9, must not matter here: start is off the centre, and its own distance,
  // sqrt(0.37) or about 0.61, is the radius the loop expects.
  const std::vector<FlightPose> poses = OrbitPoses(8, centre, start, {1, 0, 0}, up, 9);
  ASSERT_EQ(poses.size(), 8u);
  EXPECT_NEAR(Distance(poses[0].pos, start), 0, 1e-12);
  for (const FlightPose& p : poses) {
    EXPECT_NEAR(Distance(p.pos, centre), Distance(start, centre), 1e-12);
    EXPECT_NEAR(p.pos.z, start.z, 1e-12);
    const Vector3 to_centre{centre.x - p.pos.x, centre.y - p.pos.y, centre.z - p.pos.z};
    EXPECT_NEAR(Distance(p.forward, to_centre), 0, 1e-12);
    EXPECT_NEAR(p.up.z, 1, 1e-15);
  }
  // Half-way round lies opposite the start.
  EXPECT_NEAR(poses[4].pos.x, 2 * centre.x - start.x, 1e-12);
  // From the centre itself the orbit starts radius behind it along the view.
  const std::vector<FlightPose> from_centre = OrbitPoses(4, centre, centre, {0, 1, 0}, up, 0.7);
  // Here the radius does count: 0.7 back along +y from y = 0.2 gives y = -0.5, with x and z
  // unchanged.
  EXPECT_NEAR(Distance(from_centre[0].pos, {0.1, -0.5, 0.3}), 0, 1e-12);
}

}  // namespace

namespace {

// At a steady rate the frames lie 1 / fps apart along t, the camera between the rows: the
// position linearly, the directions on their great circles.
TEST(PosesAtRate, FramesAlongTBetweenTheRows) {
  const FlightResult read = ParseFlightPath(kHeader +
                                                "0,0,0,0,1,0,0,0,0,1\n"
                                                "1,2,0,0,0,1,0,0,0,1\n"
                                                "1.5,2,2,0,0,3,0,0,0,2\n",
                                            "f.csv");
  const auto& rows = std::get<std::vector<FlightPose>>(read);
  const FlightResult r = PosesAtRate(rows, 4, "f.csv");
  ASSERT_TRUE(std::holds_alternative<std::vector<FlightPose>>(r));
  const std::vector<FlightPose>& p = std::get<std::vector<FlightPose>>(r);
  ASSERT_EQ(p.size(), 7u);  // t = 0, 0.25, ... 1.5
  const double pi = std::acos(-1.0);
  for (size_t k = 0; k < p.size(); ++k) {
    EXPECT_DOUBLE_EQ(p[k].t, 0.25 * double(k));
    EXPECT_NEAR(VecDot(p[k].up, {0, 0, 1}), 1, 1e-15);
    EXPECT_NEAR(VecDot(p[k].forward, p[k].forward), 1, 1e-15);
  }
  // A quarter and a half of the way from the first row to the second.
  EXPECT_NEAR(Distance(p[1].pos, {0.5, 0, 0}), 0, 1e-15);
  EXPECT_NEAR(Distance(p[1].forward, {std::cos(pi / 8), std::sin(pi / 8), 0}), 0, 1e-15);
  EXPECT_NEAR(Distance(p[2].forward, {std::cos(pi / 4), std::sin(pi / 4), 0}), 0, 1e-15);
  // Half of the way from the second row to the third, and the third itself.
  EXPECT_NEAR(Distance(p[5].pos, {2, 1, 0}), 0, 1e-15);
  EXPECT_NEAR(Distance(p[5].forward, {0, 1, 0}), 0, 1e-15);
  EXPECT_NEAR(Distance(p[6].pos, {2, 2, 0}), 0, 1e-15);
  // Opposite directions turn about a direction across them, by half a turn in all.
  const FlightPose back{1, {0, 0, 0}, {-1, 0, 0}, {0, 0, 1}};
  const auto turned = std::get<std::vector<FlightPose>>(PosesAtRate({rows[0], back}, 2, "f.csv"));
  ASSERT_EQ(turned.size(), 3u);
  EXPECT_NEAR(VecDot(turned[1].forward, {1, 0, 0}), 0, 1e-15);
  EXPECT_NEAR(Distance(turned[2].forward, {-1, 0, 0}), 0, 1e-15);
}

TEST(PosesAtRate, ATimeThatDoesNotIncreaseIsRefusedWithItsLine) {
  for (const char* second : {"0,1,0,0,1,0,0,0,0,1\n", "-1,1,0,0,1,0,0,0,0,1\n"}) {
    // A copy: the parsed variant is a temporary, and a reference into it would dangle.
    const std::vector<FlightPose> rows = std::get<std::vector<FlightPose>>(
        ParseFlightPath(kHeader + "0,0,0,0,1,0,0,0,0,1\n" + second, "f.csv"));
    const FlightResult r = PosesAtRate(rows, 30, "f.csv");
    ASSERT_TRUE(std::holds_alternative<FlightError>(r)) << second;
    const std::string& m = std::get<FlightError>(r).message;
    EXPECT_EQ(m.rfind("f.csv:3: t must increase", 0), 0u) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos);
  }
}

}  // namespace
