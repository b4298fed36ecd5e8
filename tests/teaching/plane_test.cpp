// Plane seeding: the lines of in-plane charges stay in the plane, each seeding charge sends
// round(lines x |q|) of them, a mirror-symmetric scene gives mirror-symmetric lines and
// picture, and the arrows point along the field whichever way the lines run.

#include <gtest/gtest.h>

#include <cmath>

#include "raster/arrows.h"
#include "raster/teaching_picture.h"
#include "request/framing.h"
#include "request/trace_request.h"
#include "scene/plane_seeding.h"
#include "tests/teaching/teaching_scenes.h"

namespace {

struct PlaneCase {
  const char* name;
  std::string text;
  Vector3 normal;
  size_t lines;  // 12 from each seeding charge of strength 1
};

std::vector<PlaneCase> PlaneCases() {
  // The square quadrupole +1, -1, +1, -1 turned into the plane with normal (1, 2, 2) / 3,
  // at (+-0.1, +-0.1) of the plane's u and v.
  const PlaneBasis b = PlaneBasisOf({1, 2, 2});
  auto at = [&b](double s, double t) {
    char text[160];
    std::snprintf(text, sizeof text, "[%.17g, %.17g, %.17g]", s * b.u.x + t * b.v.x,
                  s * b.u.y + t * b.v.y, s * b.u.z + t * b.v.z);
    return std::string(text);
  };
  const std::string tilted =
      "[field]\nseeding = \"plane\"\nplane = [1, 2, 2]\nlines = 12\nstep = 0.005\nbound = 1.5\n"
      "integrator = \"rk4\"\n[[charge]]\nat = " +
      at(0.1, 0.1) + "\nq = 1\n[[charge]]\nat = " + at(-0.1, 0.1) +
      "\nq = -1\n[[charge]]\nat = " + at(-0.1, -0.1) +
      "\nq = 1\n[[charge]]\nat = " + at(0.1, -0.1) + "\nq = -1\n";
  return {{"dipole", DipoleText(), {0, 0, 1}, 12},
          {"quadrupole", QuadrupoleText(), {0, 0, 1}, 24},
          {"tilted quadrupole", tilted, {1, 2, 2}, 24},
          {"strong dipole",
           DipoleText().replace(DipoleText().find("q = 1"), 5, "q = 2.4"),
           {0, 0, 1},
           29}};  // 12 x 2.4 = 28.8, rounded
}

TEST(PlaneSeeding, LinesStayInThePlaneAndFollowTheLineRule) {
  for (const PlaneCase& c : PlaneCases()) {
    const Scene setup = ParsedScene(c.text);
    const Trace scene = TracedOf(setup);
    EXPECT_EQ(scene.lines.size(), c.lines) << c.name;
    const Vector3 centre = ChargesCentre(setup.charges);
    const double length =
        std::sqrt(c.normal.x * c.normal.x + c.normal.y * c.normal.y + c.normal.z * c.normal.z);
    double off = 0;
    for (const TracePoint& p : scene.points) {
      const Vector3 d{p.Position.x - centre.x, p.Position.y - centre.y, p.Position.z - centre.z};
      off =
          std::max(off, std::fabs(d.x * c.normal.x + d.y * c.normal.y + d.z * c.normal.z) / length);
    }
    EXPECT_LE(off, 1e-12) << c.name;
    size_t points = 0;
    for (const TracedLine& line : scene.lines) points += line.count;
    EXPECT_GT(points, 20 * scene.lines.size()) << c.name;  // lines, not stubs
  }
}

// Line i and line n - i of each charge are mirror images in the x axis, bit for bit.
TEST(PlaneSeeding, MirrorSymmetricSceneGivesMirroredLines) {
  for (const std::string& text : {DipoleText(), QuadrupoleText()}) {
    const Scene setup = ParsedScene(text);
    const Trace scene = TracedOf(setup);
    for (size_t i = 0; i < scene.lines.size(); ++i) {
      const TracedLine& a = scene.lines[i];
      const Vector3 mirror_seed{a.seed.x, -a.seed.y, a.seed.z};
      const TracedLine* b = nullptr;
      for (const TracedLine& l : scene.lines)
        if (l.seed.x == mirror_seed.x && l.seed.y == mirror_seed.y) b = &l;
      ASSERT_NE(b, nullptr) << "line " << i;
      ASSERT_EQ(a.count, b->count) << "line " << i;
      for (size_t k = 0; k < a.count; ++k) {
        const Vector3& p = scene.points[a.first + k].Position;
        const Vector3& q = scene.points[b->first + k].Position;
        ASSERT_EQ(p.x, q.x);
        ASSERT_EQ(p.y, -q.y);
      }
    }
  }
}

ViewCamera SquareOn(const Scene& setup, const Trace& scene, int32_t w, int32_t h) {
  TraceRequest request;
  request.pixelsPerUnit = 3000;
  request.viewPicture = true;
  auto made = MakeTraceJob(request, setup);
  ViewCamera cam = std::get<TraceJob>(made).camera;
  EXPECT_TRUE(std::get<TraceJob>(made).frameStart);
  FramePlaneCamera(setup, scene, w, h, cam);
  return cam;
}

// Square-on, the picture of the dipole is its own mirror image about the middle row, and
// the quadrupole's about the middle column too, to the odd pixel where lines cross.
TEST(PlaneSeeding, SquareOnPictureIsMirrorSymmetric) {
  struct Case {
    const char* name;
    std::string text;
    bool columns;
  };
  for (const Case& c :
       {Case{"dipole", DipoleText(), false}, Case{"quadrupole", QuadrupoleText(), true}}) {
    const Scene setup = ParsedScene(c.text);
    const Trace scene = TracedOf(setup);
    const int32_t w = 400, h = 300;
    const ViewCamera cam = SquareOn(setup, scene, w, h);
    EXPECT_NEAR(cam.Forward.z, -1, 1e-15);
    EXPECT_NEAR(cam.Up.y, 1, 1e-15);
    ImageBuffer picture = MakeImageBuffer(w, h), scratch;
    RenderState state;
    TeachingStyle teaching;
    teaching.paper = Paper::White;
    DrawTeachingPicture(picture.View(), scene, {}, setup.charges, cam, ScenePictureStyle{},
                        teaching, state, scratch);
    const Image view = picture.View();
    int64_t lit = 0, differ = 0;
    auto far_apart = [](const RGBQUAD& a, const RGBQUAD& b) {
      return std::abs(a.rgbRed - b.rgbRed) + std::abs(a.rgbGreen - b.rgbGreen) +
                 std::abs(a.rgbBlue - b.rgbBlue) >
             60;
    };
    for (int32_t y = 1; y < h; ++y)
      for (int32_t x = 1; x < w; ++x) {
        const RGBQUAD p = view.At(x, y);
        lit += !(p == RGBQUAD{255, 255, 255, 0});
        differ += far_apart(p, view.At(x, h - y));
        if (c.columns) differ += far_apart(p, view.At(w - x, y));
      }
    EXPECT_GT(lit, 3000) << c.name;
    EXPECT_LT(double(differ), 0.02 * double(lit)) << c.name << ": " << differ << " of " << lit;
  }
}

// Lines from the -2 charge (the charges sum below zero) run against the field; the arrows
// along them point along it all the same.
TEST(Arrows, PointAlongTheFieldWhicheverWayTheLinesRun) {
  for (const char* q : {"q = -1", "q = -2"}) {
    std::string text = DipoleText();
    text.replace(text.rfind("q = -1"), 6, q);
    const Scene setup = ParsedScene(text);
    const Trace scene = TracedOf(setup);
    const int32_t w = 400, h = 300;
    const ViewCamera cam = SquareOn(setup, scene, w, h);
    TraceRequest request;
    const TraceJob job = std::get<TraceJob>(MakeTraceJob(request, setup));
    EXPECT_EQ(job.teaching.againstField, std::string(q) == "q = -2");
    const std::vector<ArrowMark> marks = ArrowMarks(scene, job.teaching.againstField, cam, w, h);
    ASSERT_GT(marks.size(), 10u) << q;
    for (const ArrowMark& m : marks) {
      // The point of the plane under the mark (Right is x, Up is y), screen y pointing down.
      const Vector3 at{cam.Position.x + (m.x - w / 2) * m.depth / cam.PixelsPerUnit,
                       cam.Position.y + (h / 2 - m.y) * m.depth / cam.PixelsPerUnit, 0};
      const Vector3 f = FieldAt(setup.charges, 2, at);
      const double n = std::hypot(f.x, f.y);
      EXPECT_GT((m.dx * f.x - m.dy * f.y) / n, 0.9) << q << " at " << at.x << ", " << at.y;
    }
  }
}

}  // namespace
