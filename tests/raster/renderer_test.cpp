#include "raster/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "random_cloud.h"
#include "raster/detail/render_math.h"
#include "reference_renderer.h"
#include "scene/layouts.h"
#include "testing/program_name.h"

namespace {

// A w x h view over memory of the test's own.
struct Canvas {
  int32_t w, h;
  std::vector<RGBQUAD> memory;
  Image view;
  Canvas(int32_t w_, int32_t h_, RGBQUAD fill = {}) : w(w_), h(h_), memory(size_t(w_) * h_, fill) {
    view = PackedImage(memory.data(), w, h);
  }
  RGBQUAD& at(int32_t x, int32_t y) { return view.At(x, y); }
};

// At the origin looking along +x, z up, ViewDistance 1 and one pixel per metre: a point
// (D, -sx * D, sy * D) has Depth D and lands at ScreenX sx, ScreenY sy.
ViewCamera UnitCamera(double ppu = 1) {
  ViewCamera cam;
  cam.Forward = {1, 0, 0};
  cam.Up = {0, 0, 1};
  cam.ViewDistance = 1;
  cam.PixelsPerUnit = ppu;
  CameraUpdate(cam);
  return cam;
}

const ProgramVariant* const kDiscPrograms[] = {&kStereoview, &kFlyviewA, &kFlyviewB};
const ProgramVariant* const kPixelPrograms[] = {&kFlyviewC, &kFlyviewD, &kFlyviewE, &kFlyviewF};

struct RenderPointsTest : ::testing::TestWithParam<const ProgramVariant*> {
  RendererKind kind() const { return GetParam()->Drawing.Renderer; }
  RenderState state;
  void Render(Canvas& canvas, const PointArray& points, const ViewCamera& cam, bool clear) {
    RenderPoints(kind(), canvas.view, points, cam, state, clear);
  }
};

// Every program.
using RenderPointsAll = RenderPointsTest;
INSTANTIATE_TEST_SUITE_P(Programs, RenderPointsAll, ::testing::ValuesIn(kAllPrograms), ProgramName);

TEST_P(RenderPointsAll, ClearFirstWithNoPointsLeavesBlack) {
  Canvas canvas(7, 5, {0xAB, 0xAB, 0xAB, 0xAB});
  Render(canvas, {}, UnitCamera(), false);
  EXPECT_EQ(canvas.at(6, 4), (RGBQUAD{0xAB, 0xAB, 0xAB, 0xAB}));  // nothing cleared
  Render(canvas, {}, UnitCamera(), true);
  for (const RGBQUAD& px : canvas.memory) EXPECT_EQ(px, (RGBQUAD{0, 0, 0, 0}));
}

TEST_P(RenderPointsAll, FarOutsideInfiniteAndNaNDrawNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const RGBQUAD white{255, 255, 255, 255};
  PointArray points;
  for (double s : {1e6, 3e9, -3e9, 1e18, -1e300, 1e300, inf, -inf, nan}) {
    points.push_back({{1, s, 0}, white});  // far left, right
    points.push_back({{1, 0, s}, white});  // far above, below
    points.push_back({{1, s, s}, white});
    points.push_back({{1, s, -s}, white});
    points.push_back({{-std::abs(s), 0, 0}, white});  // behind
    points.push_back({{s, s, -s}, white});            // far ahead, off the axis
    points.push_back({{s, 0, 0}, white});             // far ahead
  }
  // Every point lies off the view, behind the eye, or has no position. Only the far points
  // straight ahead land: on the centre, and at one pixel per metre (s, s, -s) at (-1, -1)
  // from it. They are too faint for a disc and black as a single pixel (1 / (DistSq + 1)
  // rounds every byte to 0).
  const bool pixel = kind() == RendererKind::PixelDepth || kind() == RendererKind::Pixel;
  const RGBQUAD pattern{1, 2, 3, 4};
  for (double ppu : {1.0, 1e15, 1e300}) {
    Canvas canvas(9, 7, pattern);
    Render(canvas, points, UnitCamera(ppu), false);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 9; ++x) {
        const bool hit = pixel && ((x == 4 && y == 3) || (ppu == 1 && x == 3 && y == 4));
        ASSERT_EQ(canvas.at(x, y), (hit ? RGBQUAD{0, 0, 0, 4} : pattern))
            << "ppu " << ppu << " at " << x << "," << y;
      }
  }
}

// Draws points through cam into a w x h canvas and into the reference, two or three frames
// over each other (with the stereo channel switches), and compares them bit for bit.
void ExpectSameAsReference(RendererKind kind, RenderState& state, const PointArray& points,
                           ViewCamera cam, int32_t w, int32_t h, const std::string& label) {
  Canvas canvas(w, h);
  ReferenceImage ref{w, h, std::vector<RGBQUAD>(size_t(w) * h)};
  std::vector<float> ref_depth;
  const bool passes[3][3] = {{true, false, true}, {false, true, false}, {false, true, true}};
  for (const auto& pass : passes) {
    RenderPoints(kind, canvas.view, points, cam, state, pass[0], pass[1], pass[2]);
    ReferenceRender(kind, ref, points, cam, ref_depth, pass[0], pass[1], pass[2]);
    for (size_t i = 0; i < ref.pixels.size(); ++i)
      ASSERT_EQ(canvas.memory[i], ref.pixels[i])
          << label << " pass " << (&pass - passes) << " pixel " << i % w << "," << i / w;
    cam.Position.y += 0.01;
    CameraUpdate(cam);
  }
}

TEST_P(RenderPointsAll, MatchesTheReferenceRenderer) {
  // Random clouds through random cameras on odd and even sizes, from outside the cloud
  // (small discs) and from inside it (discs up to the whole view, clipped at every edge).
  std::mt19937_64 rng(1234);
  for (int trial = 0; trial < 24; ++trial) {
    const bool inside = trial % 2 == 1;
    const int32_t w = 17 + trial * 13 % 60, h = 11 + trial * 7 % 45;
    const PointArray points = RandomCloud(rng, inside ? 150 : 400);
    const ViewCamera cam = RandomCloudCamera(rng, inside);
    ExpectSameAsReference(kind(), state, points, cam, w, h, "trial " + std::to_string(trial));
  }
}

TEST_P(RenderPointsAll, RowsWithGapsGetThePackedBytesAndKeepTheirGaps) {
  // The same clouds into an image whose rows lie stride pixels apart: every row holds the
  // bytes of the packed picture and the pixels between the rows stay as they were, on odd
  // widths (the four-lane kernel's last group) and on clouds from inside (whole rows).
  std::mt19937_64 rng(99);
  const RGBQUAD gap{1, 2, 3, 4};
  for (int trial = 0; trial < 8; ++trial) {
    const int32_t w = 5 + trial * 11 % 40, h = 9 + trial * 5 % 30, stride = w + 1 + trial % 3;
    const PointArray points = RandomCloud(rng, 300);
    const ViewCamera cam = RandomCloudCamera(rng, trial % 2 == 1);
    Canvas packed(w, h);
    std::vector<RGBQUAD> rows(size_t(stride) * size_t(h), gap);
    const Image strided{rows.data(), w, h, stride};
    RenderState other;
    const bool passes[2][3] = {{true, false, true}, {false, true, false}};
    for (const auto& pass : passes) {
      RenderPoints(kind(), packed.view, points, cam, state, pass[0], pass[1], pass[2]);
      RenderPoints(kind(), strided, points, cam, other, pass[0], pass[1], pass[2]);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < stride; ++x)
          ASSERT_EQ(rows[size_t(y) * stride + x], x < w ? packed.at(x, y) : gap)
              << "trial " << trial << " pixel " << x << "," << y;
    }
  }
}

TEST_P(RenderPointsAll, MatchesTheReferenceOnTheFieldLines) {
  // The field-line scene (every fifth point) from the start camera and from far, inside
  // and along the charges' axis, on a 201 x 113 view with the field of view of 1920 wide.
  PointArray all;
  ChargeArray charges;
  MakeFieldLineScene(all, charges, kRed, 2.0, 0.01, ComputePi());
  PointArray points;
  for (size_t i = 0; i < all.size(); i += 5) points.push_back(all[i]);
  for (size_t i = 0; i < points.size(); i += 3) points[i].Colour = {40, 200, 90, 17};
  struct Camera {
    const char* name;
    Vector3 Position, Forward, Up;
  };
  const Camera cameras[] = {
      {"start", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
      {"far", {-1.5, 0, 0.3}, {1, 0, -0.2}, {0, 0, 1}},
      {"inside", {0.02, -0.05, 0.01}, {0, 1, 0}, {0, 0, 1}},
      {"along", {0, -0.3, 0}, {0, 1, 0}, {0, 0, 1}},
      {"tilted", {0.01, 0.02, -0.03}, {0.3, 1, 0.2}, {0.1, 0, 1}},
  };
  for (const Camera& c : cameras) {
    ViewCamera cam;
    cam.Position = c.Position;
    cam.Forward = c.Forward;
    cam.Up = c.Up;
    cam.ViewDistance = 0.125;
    cam.PixelsPerUnit = 3779.527587890625 * 201 / 1920;
    CameraUpdate(cam);
    ExpectSameAsReference(kind(), state, points, cam, 201, 113, c.name);
  }
}

// The inlined arithmetic of the inner loops against the plain forms.
TEST(RenderMath, RoundingAndFloorsMatchTheLibrary) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> wide(-3000, 3000), byte(0, 255.5);
  std::vector<double> values = {0,
                                0.5,
                                1.5,
                                2.5,
                                3.5,
                                -0.5,
                                -1.5,
                                -2.5,
                                254.5,
                                255,
                                127.5,
                                0.49999999999999994,
                                -0.49999999999999994,
                                2147483646.5,
                                -2147483647.5};
  std::vector<double> large = {1e15 + 0.5, -1e15 - 0.5, 2251799813685247.5, -2251799813685247.5};
  for (int i = 0; i < 100000; ++i) {
    values.push_back(wide(rng));
    values.push_back(byte(rng));
    values.push_back(std::nearbyint(wide(rng)) + 0.5);
  }
  for (double v : values) {
    ASSERT_EQ(RoundHalfEven(v), std::nearbyint(v)) << v;
    ASSERT_EQ(RoundToInt(v), int32_t(std::nearbyint(v))) << v;
    ASSERT_EQ(FloorFast(v), std::floor(v)) << v;
    ASSERT_EQ(CeilFast(v), std::ceil(v)) << v;
  }
  for (double v : large) {
    ASSERT_EQ(RoundHalfEven(v), std::nearbyint(v)) << v;
    ASSERT_EQ(FloorFast(v), std::floor(v)) << v;
    ASSERT_EQ(CeilFast(v), std::ceil(v)) << v;
  }
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {1e300, -1e300, inf, -inf}) {
    EXPECT_EQ(RoundHalfEven(v), v);
    EXPECT_EQ(FloorFast(v), v);
    EXPECT_EQ(CeilFast(v), v);
  }
  // Beyond 2^51 close to v: still far outside any view.
  for (double v = 2251799813685248.0; v < 1e300; v = v * 1.37 + 0.75)
    for (double s : {v, -v}) {
      EXPECT_LE(std::abs(RoundHalfEven(s) - s), std::abs(s) * 0x1p-50) << s;
      EXPECT_LE(std::abs(FloorFast(s) - s), std::abs(s) * 0x1p-50) << s;
      EXPECT_LE(std::abs(CeilFast(s) - s), std::abs(s) * 0x1p-50) << s;
    }
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

TEST(RenderMath, ProjectionsMatchProjectPoint) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> pos(-2, 2), unit(-1, 1), coin(0, 1);
  for (int trial = 0; trial < 200; ++trial) {
    ViewCamera cam;
    cam.Position = {pos(rng), pos(rng), pos(rng)};
    cam.Forward = {unit(rng), unit(rng), unit(rng)};
    cam.Up = {unit(rng), unit(rng), unit(rng)};
    cam.ViewDistance = 0.01 + coin(rng);
    cam.PixelsPerUnit = 1 + coin(rng) * 5000;
    CameraUpdate(cam);
    for (int i = 0; i < 200; ++i) {
      const Vector3 p{pos(rng), pos(rng), pos(rng)};
      ProjectedPoint want;
      const bool visible = ProjectPoint(cam, p, want);
      double sx = 0, sy = 0, depth = 0;
      ASSERT_EQ(ProjectDisc(cam, p, sx, sy, depth), visible);
      ASSERT_EQ(depth, want.Depth);
      ProjectedPoint3 want3, got3;
      ASSERT_EQ(ProjectPoint(cam, p, want3), visible);
      ASSERT_EQ(ProjectPixel(cam, p, got3), visible);
      if (!visible) continue;
      ASSERT_EQ(sx, want.ScreenX);
      ASSERT_EQ(sy, want.ScreenY);
      ASSERT_EQ(got3.ScreenX, want3.ScreenX);
      ASSERT_EQ(got3.ScreenY, want3.ScreenY);
      ASSERT_EQ(got3.DistSq, want3.DistSq);
    }
  }
}

// The disc renderers.
using RenderPointsDisc = RenderPointsTest;
INSTANTIATE_TEST_SUITE_P(Programs, RenderPointsDisc, ::testing::ValuesIn(kDiscPrograms),
                         ProgramName);

TEST_P(RenderPointsDisc, RadiusTenOnAWholePixel) {
  const RGBQUAD colour{200, 100, 50, 0};
  Canvas canvas(41, 41);
  Render(canvas, {{{1, 0, 0}, colour}}, UnitCamera(), true);  // centre (20, 20), Depth 1
  int exact = 0, band = 0;
  for (int32_t y = 0; y < 41; ++y)
    for (int32_t x = 0; x < 41; ++x) {
      const RGBQUAD& px = canvas.at(x, y);
      const double d = std::hypot(x - 20, y - 20);
      if (d <= 9.5) {
        ++exact;
        EXPECT_EQ(px, colour) << x << "," << y;
      } else if (d >= 10.5) {
        EXPECT_EQ(px, (RGBQUAD{0, 0, 0, 0})) << x << "," << y;
      } else {
        ++band;
        const double c = 10.5 - d;
        EXPECT_EQ(px.rgbBlue, uint8_t(std::nearbyint(200 * c))) << x << "," << y;
        EXPECT_EQ(px.rgbGreen, uint8_t(std::nearbyint(100 * c))) << x << "," << y;
        EXPECT_EQ(px.rgbRed, uint8_t(std::nearbyint(50 * c))) << x << "," << y;
      }
    }
  EXPECT_EQ(exact, 293);  // whole points with x^2 + y^2 <= 90
  EXPECT_GT(band, 0);
  EXPECT_EQ(canvas.at(30, 20).rgbBlue, 100);  // d = 10: half coverage, 100 exactly
}

TEST_P(RenderPointsDisc, RimsOfEveryRadiusAndOffsetMatchTheReference) {
  // Discs from just above the smallest radius walked by rows to the largest there is,
  // centred on, between and a hair beside whole pixels, their rims crossing the view.
  const double radii[] = {0.56, 1.5, 2.99, 3, 3.01, 4.5, 7.25, 10, 10.5, 31.7, 100.5, 777, 9999};
  const double offsets[] = {0, 0.25, 0.5, 0.75, 1e-9, 1 - 1e-9, 0.5 + 1e-12};
  const int32_t w = 61, h = 37;
  for (double r : radii)
    for (double ox : offsets)
      for (double oy : offsets) {
        // Centre inside the view for small discs, beyond its left and top edges for large
        // ones, so that the rim runs through the view.
        const double shift = r < 20 ? 0 : r - 15;
        const double sx = -double(w / 2) + 20 - shift + ox;  // ScreenX
        const double sy = double(h / 2) - 15 + shift - oy;   // ScreenY
        const double D = 10 / r;                             // Depth
        const PointArray points = {{{D, -sx * D, sy * D}, {200, 120, 40, 9}},
                                   {{D, -(sx + 3.3) * D, (sy - 2.1) * D}, {10, 250, 90, 3}}};
        ExpectSameAsReference(
            kind(), state, points, UnitCamera(), w, h,
            "r " + std::to_string(r) + " offset " + std::to_string(ox) + "," + std::to_string(oy));
        if (HasFatalFailure()) return;
      }
}

TEST_P(RenderPointsDisc, FaintAtDepth100AndNoneAt600) {
  const RGBQUAD white{255, 255, 255, 0};
  Canvas canvas(9, 9);
  Render(canvas, {{{100, 0, 0}, white}}, UnitCamera(), true);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const uint8_t expected = x == 4 && y == 4 ? 8 : 0;  // 3.14 % of 255, rounded
      EXPECT_EQ(canvas.at(x, y), (RGBQUAD{expected, expected, expected, 0})) << x << "," << y;
    }
  Render(canvas, {{{600, 0, 0}, white}}, UnitCamera(), true);
  for (const RGBQUAD& px : canvas.memory) EXPECT_EQ(px, (RGBQUAD{0, 0, 0, 0}));
}

TEST_P(RenderPointsDisc, ClippedAtTheLeftEdge) {
  const RGBQUAD white{255, 255, 255, 0};
  Canvas canvas(41, 41);
  Render(canvas, {{{1, 23, 0}, white}}, UnitCamera(), true);  // centre (-3, 20), r = 10
  for (int32_t y = 0; y < 41; ++y)
    for (int32_t x = 0; x < 41; ++x) {
      const double d = std::hypot(x + 3, y - 20);
      const uint8_t v = canvas.at(x, y).rgbRed;
      if (d <= 9.5) {
        EXPECT_EQ(v, 255) << x << "," << y;
      } else if (d >= 10.5) {
        EXPECT_EQ(v, 0) << x << "," << y;
      }
    }
  EXPECT_EQ(canvas.at(7, 20).rgbRed, 128);  // d = 10: 127.5 to even
  EXPECT_EQ(canvas.at(8, 20).rgbRed, 0);
}

TEST_P(RenderPointsDisc, NearestDiscCoversTheWholeView) {
  // Depth 0.001: radius 10 000 pixels, its bounding square clipped to the view.
  const RGBQUAD colour{9, 8, 7, 0};
  Canvas canvas(33, 21);
  Render(canvas, {{{0.001, 0, 0}, colour}}, UnitCamera(), true);
  for (const RGBQUAD& px : canvas.memory) ASSERT_EQ(px, colour);
}

TEST_P(RenderPointsDisc, FourthByteOnlyCopiedByFlyviewA) {
  const RGBQUAD colour{10, 20, 30, 77};
  Canvas canvas(21, 21);
  Render(canvas, {{{1, 0, 0}, colour}}, UnitCamera(), true);
  const uint8_t alpha = kind() == RendererKind::DiscCopyOpaque ? 77 : 0;
  EXPECT_EQ(canvas.at(10, 10), (RGBQUAD{10, 20, 30, alpha}));
  EXPECT_EQ(canvas.at(10, 1).rgbAlpha, alpha);  // d = 9
  EXPECT_EQ(canvas.at(10, 0).rgbAlpha, 0);      // d = 10: blended, fourth byte untouched
}

TEST_P(RenderPointsDisc, LaterDiscsBlendOverEarlierOnes) {
  Canvas canvas(21, 21);
  const PointArray points = {{{1, 0, 0}, {0, 0, 200, 0}}, {{100, 0, 0}, {0, 0, 0, 0}}};
  Render(canvas, points, UnitCamera(), true);
  // 200 * (1 - a) + 0 * a with a = 3.14 * 0.1 * 0.1, rounded.
  EXPECT_EQ(canvas.at(10, 10).rgbRed, 194);
}

TEST(RenderPointsStereo, ChannelSwitchesOfTheTwoPasses) {
  RenderState state;
  Canvas canvas(41, 41);
  const PointArray points = {{{1, 0, 0}, {200, 150, 100, 0}}, {{1.5, 4, 2}, {90, 60, 30, 0}}};
  RenderPoints(RendererKind::DiscStereo, canvas.view, points, UnitCamera(), state, true, false,
               true);
  int drawn = 0;
  for (const RGBQUAD& px : canvas.memory) {
    EXPECT_EQ(px.rgbRed, 0);
    drawn += px.rgbBlue != 0;
  }
  EXPECT_GT(drawn, 300);
  const std::vector<RGBQUAD> first = canvas.memory;
  ViewCamera left = UnitCamera();
  left.Position.y = 0.5;
  CameraUpdate(left);
  RenderPoints(RendererKind::DiscStereo, canvas.view, points, left, state, false, true, false);
  int red = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(canvas.memory[i].rgbBlue, first[i].rgbBlue);
    EXPECT_EQ(canvas.memory[i].rgbGreen, first[i].rgbGreen);
    EXPECT_EQ(canvas.memory[i].rgbAlpha, 0);
    red += canvas.memory[i].rgbRed != 0;
  }
  EXPECT_GT(red, 300);
  // The near disc moved half a pixel right: d = 9.5 at column 30 (opaque, was a half
  // blend), 10.5 at column 10 (untouched, was a half blend).
  EXPECT_EQ(first[20 * 41 + 30].rgbBlue, 100);
  EXPECT_EQ(canvas.at(30, 20).rgbRed, 100);
  EXPECT_EQ(first[20 * 41 + 10].rgbBlue, 100);
  EXPECT_EQ(canvas.at(10, 20).rgbRed, 0);
  EXPECT_EQ(canvas.at(29, 20), (RGBQUAD{200, 150, 100, 0}));
}

// The single-pixel renderers.
using RenderPointsPixel = RenderPointsTest;
INSTANTIATE_TEST_SUITE_P(Programs, RenderPointsPixel, ::testing::ValuesIn(kPixelPrograms),
                         ProgramName);

TEST_P(RenderPointsPixel, DarkenedByDistanceFourthByteUntouched) {
  Canvas canvas(5, 5, {0, 0, 0, 0x33});
  Render(canvas, {{{1, 0, 0}, {255, 254, 1, 99}}}, UnitCamera(), false);  // DistSq 1
  EXPECT_EQ(canvas.at(2, 2), (RGBQUAD{128, 127, 0, 0x33}));               // halves to even
  EXPECT_EQ(canvas.at(1, 2), (RGBQUAD{0, 0, 0, 0x33}));
}

TEST_P(RenderPointsPixel, HalfColumnsRoundToEven) {
  Canvas canvas(8, 3);  // centre column 4
  const RGBQUAD white{255, 255, 255, 0};
  Render(canvas, {{{1, 1.5, 0}, white}, {{1, -0.5, 0}, white}}, UnitCamera(), true);
  // ScreenX -1.5 gives 2.5, column 2; ScreenX 0.5 gives 4.5, column 4.
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(canvas.at(x, 1).rgbRed != 0, x == 2 || x == 4) << x;
  Render(canvas, {{{1, 0.5, 0}, white}, {{1, -1.5, 0}, white}}, UnitCamera(), true);
  // 3.5 lands on column 4, 5.5 on column 6.
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(canvas.at(x, 1).rgbRed != 0, x == 4 || x == 6) << x;
}

TEST_P(RenderPointsPixel, NearestWinsOnlyWithADepthBuffer) {
  const bool depth = kind() == RendererKind::PixelDepth;
  const TracePoint near{{1, 0, 0}, {0, 0, 255, 0}};  // DistSq 1: 128
  const TracePoint far{{2, 0, 0}, {0, 255, 0, 0}};   // DistSq 4: 51
  const TracePoint twin{{1, 0, 0}, {255, 0, 0, 0}};  // same distance as near
  struct Case {
    PointArray points;
    RGBQUAD with_depth, without;
  };
  const Case cases[] = {
      {{far, near}, {0, 0, 128, 0}, {0, 0, 128, 0}},
      {{near, far}, {0, 0, 128, 0}, {0, 51, 0, 0}},
      {{near, twin}, {0, 0, 128, 0}, {128, 0, 0, 0}},  // of equals the first stays
  };
  for (const Case& c : cases) {
    Canvas canvas(3, 3);
    Render(canvas, c.points, UnitCamera(), true);
    EXPECT_EQ(canvas.at(1, 1), depth ? c.with_depth : c.without);
  }
}

TEST_P(RenderPointsPixel, RunsOfPointsOnOnePixelMatchTheReference) {
  // A line seen from afar: thousands of points, a few hundredths of a pixel apart, so that
  // runs of them share a pixel, some runs long, some of one point, their distances rising
  // and falling within a run; a few points off the view or behind the eye cut runs.
  // Three frames through one state, each compared pixel for pixel and cell for cell.
  std::mt19937_64 rng(31);
  for (int frame = 0; frame < 3; ++frame) {
    PointArray points(3000 + 700 * frame);
    for (size_t i = 0; i < points.size(); ++i) {
      const double t = double(i);
      const double depth = 2 + 0.5 * std::sin(t * 0.37) + 0.01 * frame;
      const double sx = 3 * std::sin(t * 0.004 + frame) + 0.002 * t * (i % 7 == 0);
      const double sy = 2 * std::cos(t * 0.0031 * (frame + 1));
      points[i].Position = {depth, -sx * depth, sy * depth};
      if (i % 997 == 5) points[i].Position.y = 40 * depth;  // off the view
      if (i % 1301 == 7) points[i].Position.x = -1;         // behind the eye
      points[i].Colour = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    }
    const ViewCamera cam = UnitCamera(1 + frame);
    const int32_t w = frame < 2 ? 15 : 21, h = frame < 2 ? 9 : 13;  // the buffer kept, then remade
    Canvas canvas(w, h, {5, 6, 7, 8});
    ReferenceImage ref{w, h, std::vector<RGBQUAD>(size_t(w) * h, RGBQUAD{5, 6, 7, 8})};
    std::vector<float> ref_depth;
    RenderPoints(kind(), canvas.view, points, cam, state, false);
    ReferenceRender(kind(), ref, points, cam, ref_depth, false, true, true);
    for (size_t i = 0; i < ref.pixels.size(); ++i)
      ASSERT_EQ(canvas.memory[i], ref.pixels[i]) << "frame " << frame << " pixel " << i;
    if (kind() == RendererKind::PixelDepth) {
      ASSERT_EQ(state.DepthBuffer.size(), ref_depth.size());
      for (size_t i = 0; i < ref_depth.size(); ++i)
        ASSERT_EQ(state.DepthBuffer[i], ref_depth[i]) << "frame " << frame << " cell " << i;
    }
  }
}

TEST_P(RenderPointsPixel, DepthBufferFollowsTheViewAndStartsEmpty) {
  Canvas small(4, 4), large(9, 6);
  const TracePoint near{{1, 0, 0}, {0, 0, 255, 0}};
  const TracePoint far{{2, 0, 0}, {0, 255, 0, 0}};
  Render(small, {near}, UnitCamera(), true);
  Render(small, {far}, UnitCamera(), false);  // a new frame: the near point is forgotten
  EXPECT_EQ(small.at(2, 2), (RGBQUAD{0, 51, 0, 0}));
  Render(large, {near}, UnitCamera(), true);
  const bool depth = kind() == RendererKind::PixelDepth;
  EXPECT_EQ(state.DepthW, depth ? 9 : 0);
  EXPECT_EQ(state.DepthH, depth ? 6 : 0);
  if (depth) {
    EXPECT_EQ(state.DepthBuffer.size(), 54u);
    EXPECT_EQ(state.DepthBuffer[3 * 9 + 4], 1.0f);
  }
  EXPECT_EQ(large.at(4, 3), (RGBQUAD{0, 0, 128, 0}));
}

TEST_P(RenderPointsPixel, EachFrameStartsFromAnEmptyDepthBuffer) {
  // Frames of dense and sparse clouds through two states used in turn, some frames with
  // more points than the one before, one at another size, one empty: every picture is the
  // reference's and every depth buffer after a frame with points holds exactly its cells.
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> pos(-0.4, 0.4), spread(0.1, 3);
  RenderState other;
  const int32_t sizes[][2] = {{31, 23}, {31, 23}, {31, 23}, {40, 9}, {31, 23}, {31, 23}, {31, 23}};
  const int states[] = {0, 0, 1, 0, 0, 1, 1};
  const size_t counts[] = {300, 20, 900, 500, 1, 0, 400};  // an empty list leaves the buffer
  for (int frame = 0; frame < 7; ++frame) {
    const int32_t w = sizes[frame][0], h = sizes[frame][1];
    const double s = spread(rng);
    PointArray points(counts[frame]);
    for (TracePoint& p : points) {
      p.Position = {1 + pos(rng), pos(rng) * s, pos(rng) * s};
      p.Colour = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    }
    ViewCamera cam = UnitCamera(10 + 10 * frame);
    RenderState& used = states[frame] == 0 ? state : other;
    Canvas canvas(w, h);
    ReferenceImage ref{w, h, std::vector<RGBQUAD>(size_t(w) * h)};
    std::vector<float> ref_depth;
    RenderPoints(kind(), canvas.view, points, cam, used, true);
    ReferenceRender(kind(), ref, points, cam, ref_depth, true, true, true);
    for (size_t i = 0; i < ref.pixels.size(); ++i)
      ASSERT_EQ(canvas.memory[i], ref.pixels[i]) << "frame " << frame << " pixel " << i;
    if (kind() == RendererKind::PixelDepth && !points.empty()) {
      ASSERT_EQ(used.DepthBuffer.size(), ref_depth.size()) << "frame " << frame;
      for (size_t i = 0; i < ref_depth.size(); ++i)
        ASSERT_EQ(used.DepthBuffer[i], ref_depth[i]) << "frame " << frame << " cell " << i;
    }
  }
}

TEST_P(RenderPointsPixel, AFrameDrawnOnAnotherThreadIsClearedToo) {
  // One state drawn on this thread, then on another one with many points, then here again
  // with one point: the last frame's depth buffer holds that one point's cell only.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> pos(-0.4, 0.4);
  PointArray many(500);
  for (TracePoint& p : many) p = {{1 + pos(rng), pos(rng), pos(rng)}, {200, 100, 50, 0}};
  const PointArray one{{{1, 0, 0}, {0, 0, 255, 0}}};
  Canvas canvas(21, 15);
  const ViewCamera cam = UnitCamera(20);
  Render(canvas, one, cam, true);
  std::thread([&] { Render(canvas, many, cam, true); }).join();
  Render(canvas, one, cam, true);
  ReferenceImage ref{21, 15, std::vector<RGBQUAD>(21 * 15)};
  std::vector<float> ref_depth;
  ReferenceRender(kind(), ref, one, cam, ref_depth, true, true, true);
  for (size_t i = 0; i < ref.pixels.size(); ++i) ASSERT_EQ(canvas.memory[i], ref.pixels[i]) << i;
  if (kind() == RendererKind::PixelDepth) {
    for (size_t i = 0; i < ref_depth.size(); ++i)
      ASSERT_EQ(state.DepthBuffer[i], ref_depth[i]) << i;
  }
}

}  // namespace
