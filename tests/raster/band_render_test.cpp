// Frames drawn on several threads (RenderState::Threads) against the same frames on one:
// the same bytes, and the same depth buffer, for every renderer variant, on both disc
// kernels, on odd sizes, with discs that span many bands and points off the view.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "random_cloud.h"
#include "raster/disc_kernel.h"
#include "raster/renderer.h"
#include "reference_renderer.h"
#include "scene/layouts.h"
#include "scene/worker_pool.h"

namespace {

constexpr int kThreads[] = {1, 2, 3, 4, 7};

const RendererKind kKinds[] = {RendererKind::DiscStereo, RendererKind::DiscCopyOpaque,
                               RendererKind::DiscBlendAll, RendererKind::Pixel,
                               RendererKind::PixelDepth};

std::string KindName(RendererKind kind) {
  switch (kind) {
    case RendererKind::DiscStereo: return "DiscStereo";
    case RendererKind::DiscCopyOpaque: return "DiscCopyOpaque";
    case RendererKind::DiscBlendAll: return "DiscBlendAll";
    case RendererKind::Pixel: return "Pixel";
    case RendererKind::PixelDepth: return "PixelDepth";
  }
  return "?";
}

// Puts the kernel back as it was when the test ends.
struct KernelScope {
  DiscKernel saved = ActiveDiscKernel();
  ~KernelScope() { SetDiscKernel(saved); }
};

std::vector<DiscKernel> Kernels() {
  std::vector<DiscKernel> kernels{DiscKernel::Sse2};
  if (DiscKernelAvailable(DiscKernel::Avx2)) kernels.push_back(DiscKernel::Avx2);
  return kernels;
}

// At the origin looking along +x, z up, one pixel per metre: a point (D, -sx * D, sy * D)
// has Depth D and lands at ScreenX sx, ScreenY sy.
ViewCamera UnitCamera(double ppu = 1) {
  ViewCamera cam;
  cam.Forward = {1, 0, 0};
  cam.Up = {0, 0, 1};
  cam.ViewDistance = 1;
  cam.PixelsPerUnit = ppu;
  CameraUpdate(cam);
  return cam;
}

// Points that draw nothing, or only a rim, mixed into a cloud: far off the view, behind the
// eye, infinite and not a number.
void AddPointsOffTheView(PointArray& points) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const RGBQUAD white{255, 255, 255, 255};
  size_t at = 0;
  for (double s : {1e6, -3e9, 1e300, inf, -inf, nan, 7.0, -5.0}) {
    at = (at + 37) % (points.size() + 1);
    points.insert(points.begin() + std::ptrdiff_t(at), TracePoint{{1, s, 0}, white});
    points.insert(points.begin() + std::ptrdiff_t(at), TracePoint{{0.5, 0, s}, white});
    points.insert(points.begin() + std::ptrdiff_t(at), TracePoint{{-1, s, s}, white});
  }
}

// The passes of a frame: DiscStereo's three (blue and green over a clear, red over them,
// all three over that); every other variant draws all channels, once cleared and once
// over the picture before.
std::vector<std::vector<bool>> PassesOf(RendererKind kind) {
  if (kind == RendererKind::DiscStereo)
    return {{true, false, true}, {false, true, false}, {false, true, true}};
  return {{true, true, true}, {false, true, true}};
}

// What a frame leaves: the picture after each pass and the depth buffer after the last.
struct Drawn {
  std::vector<std::vector<RGBQUAD>> pictures;
  std::vector<float> depth;
};

// The passes drawn into a w x h view whose rows are stride pixels apart, starting from a
// fill of the view's memory, with state (its Threads set to threads).
Drawn DrawFrame(RendererKind kind, const PointArray& points, const ViewCamera& cam, int32_t w,
                int32_t h, int32_t stride, int threads, RenderState& state) {
  std::vector<RGBQUAD> memory(size_t(stride) * size_t(h), RGBQUAD{7, 77, 177, 250});
  const Image view{memory.data(), w, h, stride};
  state.Threads = threads;
  Drawn drawn;
  for (const std::vector<bool>& pass : PassesOf(kind)) {
    RenderPoints(kind, view, points, cam, state, pass[0], pass[1], pass[2]);
    drawn.pictures.push_back(memory);
  }
  if (kind == RendererKind::PixelDepth) drawn.depth = state.DepthBuffer;
  return drawn;
}

// The frame on each thread count against the frame on one, bit for bit, with a new state
// for each and with one state kept over every thread count.
void ExpectSameOnEveryThreadCount(RendererKind kind, const PointArray& points,
                                  const ViewCamera& cam, int32_t w, int32_t h, int32_t stride,
                                  const std::string& label) {
  RenderState serial;
  const Drawn want = DrawFrame(kind, points, cam, w, h, stride, 1, serial);
  RenderState kept;
  for (int threads : kThreads) {
    RenderState fresh;
    for (RenderState* state : {&fresh, &kept}) {
      const Drawn got = DrawFrame(kind, points, cam, w, h, stride, threads, *state);
      const std::string where = label + " " + KindName(kind) + " " + std::to_string(w) + "x" +
                                std::to_string(h) + " threads " + std::to_string(threads) +
                                (state == &kept ? " kept state" : " new state");
      ASSERT_EQ(got.pictures.size(), want.pictures.size());
      for (size_t pass = 0; pass < want.pictures.size(); ++pass)
        for (size_t i = 0; i < want.pictures[pass].size(); ++i)
          ASSERT_EQ(got.pictures[pass][i], want.pictures[pass][i])
              << where << " pass " << pass << " pixel " << i % size_t(stride) << ","
              << i / size_t(stride);
      ASSERT_EQ(got.depth, want.depth) << where;
    }
  }
}

TEST(RenderPointsOnThreads, RandomCloudsFromInsideAndOutside) {
  // Clouds from outside (small discs, whole squares) and from inside (discs up to the
  // whole view, across every band), with points off the view, on odd and even sizes from
  // one row to more rows than threads, and views narrower than a group of four.
  KernelScope scope;
  std::mt19937_64 rng(2024);
  const int32_t sizes[][2] = {{37, 29}, {1, 13}, {3, 2}, {64, 5}, {101, 67}, {6, 1}, {250, 131}};
  int trial = 0;
  for (DiscKernel kernel : Kernels()) {
    ASSERT_TRUE(SetDiscKernel(kernel));
    for (const auto& size : sizes)
      for (bool inside : {false, true}) {
        PointArray points = RandomCloud(rng, inside ? 400 : 3000);
        AddPointsOffTheView(points);
        const ViewCamera cam = RandomCloudCamera(rng, inside);
        const std::string label = std::string(kernel == DiscKernel::Avx2 ? "avx2" : "sse2") +
                                  (inside ? " inside" : " outside") + " trial " +
                                  std::to_string(trial++);
        for (RendererKind kind : kKinds) {
          ExpectSameOnEveryThreadCount(kind, points, cam, size[0], size[1], size[0], label);
          if (HasFatalFailure()) return;
        }
      }
  }
}

TEST(RenderPointsOnThreads, DiscsOfEveryRadiusAcrossBandEdges) {
  // Discs of radii 0.3 to 60 pixels with centres on, between and beside whole pixels, at
  // every row of a view whose bands are a few rows high (7 threads cut 50 rows into bands
  // of 2): every band edge cuts through the rims, fills and square rows of discs, through
  // the pairs of rows the four-lane kernel works together and through its runs of rows.
  KernelScope scope;
  const double radii[] = {0.3, 0.8, 1.5, 2.5, 2.99, 3, 3.6, 6.25, 11, 17.3, 33.1, 60};
  const double offsets[] = {0, 0.25, 0.5, 1e-9, 0.1, 0.7};
  for (DiscKernel kernel : Kernels()) {
    ASSERT_TRUE(SetDiscKernel(kernel));
    for (int32_t w : {5, 41}) {
      const int32_t h = 50;
      PointArray points;
      uint8_t shade = 1;
      for (double r : radii)
        for (double o : offsets)
          for (double row = -3; row < h + 3; row += 4.5) {
            const double sx = (o * 37 + r * 3) - w / 2 + o, sy = h / 2 - row - o;
            const double D = 10 / r;
            shade = uint8_t(shade * 7 + 3);
            points.push_back({{D, -sx * D, sy * D}, {shade, uint8_t(255 - shade), 90, shade}});
          }
      for (RendererKind kind :
           {RendererKind::DiscStereo, RendererKind::DiscCopyOpaque, RendererKind::DiscBlendAll}) {
        ExpectSameOnEveryThreadCount(kind, points, UnitCamera(), w, h, w,
                                     kernel == DiscKernel::Avx2 ? "avx2" : "sse2");
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(RenderPointsOnThreads, DiscsCoveredByLaterDiscsGiveTheSameBytes) {
  // A band leaves out the discs that later discs cover at full coverage: here each disc is
  // drawn over by a disc grown by 0 to 2.5 pixels about a centre moved by a fraction of a
  // pixel, in turn opaque, of peak coverage below 1 and smaller than a pixel, so that the
  // earlier disc is covered wholly, all but a rim pixel or a row, or not at all, on the
  // pixels next to the edges of the covered part, in bands of 2 to 50 rows and across them;
  // and pairs about a whole pixel where a pixel at a whole distance lies a few thousandths of
  // a pixel inside the earlier disc's rim and outside the later one's full coverage.
  KernelScope scope;
  struct Pair {
    double r, growth, shift;
    bool whole;  // the centre on a whole pixel
  };
  std::vector<Pair> pairs;
  for (double r : {0.3, 0.6, 1.2, 2.9, 3.4, 5.0, 7.7, 12.5, 31.0, 33.0})
    for (double g : {0.0, 0.05, 0.6, 1.05, 1.1, 1.15, 1.3, 2.5})
      for (double shift : {0.0, 0.02, 0.25, 0.5, 0.98}) pairs.push_back({r, g, shift, false});
  for (double d : {5.0, std::sqrt(18.0), std::sqrt(13.0), 10.0})
    for (double r : {d - 0.5025, d - 0.4975})
      for (double g : {0.99, 0.995, 1.0, 1.005, 1.01}) pairs.push_back({r, g, 0, true});
  for (DiscKernel kernel : Kernels()) {
    ASSERT_TRUE(SetDiscKernel(kernel));
    for (int32_t w : {7, 130}) {
      const int32_t h = 97;
      PointArray points;
      uint8_t shade = 5;
      for (const Pair& pair : pairs) {
        // Each pair at its own place, spread over the view and off its edges.
        double sx = std::fmod(pair.r * 37 + pair.growth * 11 + pair.shift * 53, w + 8.0) - 4;
        double sy = std::fmod(pair.r * 13 + pair.growth * 29 + pair.shift * 7, h + 8.0) - 4;
        if (pair.whole) {
          sx = std::round(sx);
          sy = std::round(sy);
        }
        for (bool later : {false, true}) {
          const double radius = later ? pair.r + pair.growth : pair.r;
          const double off = later ? pair.shift : 0;
          const double D = 10 / radius;
          // Centre (sx + off, sy + off / 2) in pixels from the view's top left.
          const double screen_x = sx + off - w / 2, screen_y = h / 2 - (sy + off / 2);
          shade = uint8_t(shade * 11 + 7);
          points.push_back({{D, -screen_x * D, screen_y * D},
                            {shade, uint8_t(200 - shade), uint8_t(shade ^ 0x5A), shade}});
        }
      }
      for (RendererKind kind :
           {RendererKind::DiscStereo, RendererKind::DiscCopyOpaque, RendererKind::DiscBlendAll}) {
        ExpectSameOnEveryThreadCount(kind, points, UnitCamera(), w, h, w,
                                     kernel == DiscKernel::Avx2 ? "avx2 covered" : "sse2 covered");
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(RenderPointsOnThreads, DiscsCoveredAtTheEdgesOfTheBitWordsGiveTheSameBytes) {
  // A band's covered bits lie in words of 64 columns, which a narrow disc's test and cover
  // work on two at a time from the word of its square's first column, a wide disc's a word
  // at a time, and each disc's walk starts with its square's rows. Here pairs as above (a
  // disc, then one grown by 0 to 1.15 pixels about a centre moved by a fraction of a pixel)
  // sit across the word edges at columns 64, 128 and 192 and the view's sides, with centres
  // that put the later disc's covered columns or its square's end on, just before and just
  // after an edge; with squares 1 to 80 columns wide, discs cut by the view's sides to a
  // narrow square of more rows than a bit walk takes at once (bands of 75 rows on 2 threads),
  // and beside them points on the bounds of what the bins take (a peak coverage about 0.001,
  // a Depth about 0.001, centres at the view's edges and as far off as 2^51), four points to
  // a lane group in every position.
  KernelScope scope;
  const int32_t w = 260;
  struct Pair {
    double cx, cy, r, growth, shift;
  };
  // Each pair in rows of its own, beside pairs at edges far enough apart that no two pairs
  // meet: every edge together up to a radius of 12.5, then every second edge.
  std::vector<Pair> pairs;
  double top = 2;
  for (double r : {0.6, 1.2, 2.9, 3.4, 5.0, 12.5, 31.0, 33.0, 40.0}) {
    const bool big = r > 20;
    std::vector<double> ds{-r - 0.5, -r, -0.5, 0.0, 0.5, r - 0.5};
    std::vector<double> gs{0.0, 1.05};
    if (!big) {
      ds.insert(ds.end(), {-r - 1, -1.0, 1.0, r});
      gs.insert(gs.end(), {0.05, 1.15});
    }
    for (double d : ds)
      for (double g : gs) {
        const double height = 2 * (r + g) + 4;
        for (int group = 0; group < (big ? 2 : 1); ++group) {
          for (int e = 0; e < 5; ++e)
            if (!big || e % 2 == group)
              pairs.push_back(
                  {e == 4 ? w + d : 64 * e + d, top + height / 2, r, g, d == 0 ? 0.25 : 0.0});
          top += height;
        }
      }
  }
  for (double r : {40.0, 70.0})
    for (double side : {-r + 9.5, w + r - 10.5}) pairs.push_back({side, top + r + 2, r, 0.0, 0.0});
  const int32_t h = int32_t(top) + 150;
  for (DiscKernel kernel : Kernels()) {
    ASSERT_TRUE(SetDiscKernel(kernel));
    PointArray points;
    uint8_t shade = 3;
    const RGBQUAD edge_colour{200, 10, 60, 0};
    const double least_r = std::sqrt(0.001 / 3.14);
    for (double r : {least_r * (1 - 1e-12), least_r, least_r * (1 + 1e-12), 0.3})
      for (double sx : {-w / 2.0 - r - 0.5, -w / 2.0, -w / 2.0 + 0.5, w / 2.0 - 0.5, w / 2.0 + r,
                        std::ldexp(1.0, 51), -std::ldexp(1.0, 51)}) {
        const double D = 10 / r;
        points.push_back({{D, -sx * D, 0}, edge_colour});
      }
    // First, so that the pairs are drawn over them: a Depth of 0.001 puts a disc of 10 000
    // pixels over the whole view.
    for (double D : {0.001 * (1 - 1e-12), 0.001, 0.001 * (1 + 1e-12)})
      points.push_back({{D, 0, 0}, edge_colour});
    for (const Pair& pair : pairs)
      for (bool later : {false, true}) {
        const double radius = later ? pair.r + pair.growth : pair.r;
        const double off = later ? pair.shift : 0;
        const double D = 10 / radius;
        const double screen_x = pair.cx + off - w / 2, screen_y = h / 2 - (pair.cy + off / 2);
        shade = uint8_t(shade * 13 + 5);
        points.push_back({{D, -screen_x * D, screen_y * D},
                          {shade, uint8_t(190 - shade), uint8_t(shade ^ 0x3C), shade}});
      }
    for (RendererKind kind :
         {RendererKind::DiscStereo, RendererKind::DiscCopyOpaque, RendererKind::DiscBlendAll}) {
      ExpectSameOnEveryThreadCount(
          kind, points, UnitCamera(), w, h, w,
          kernel == DiscKernel::Avx2 ? "avx2 word edges" : "sse2 word edges");
      if (HasFatalFailure()) return;
    }
  }
}

TEST(RenderPointsOnThreads, TheFieldLinesFromInside) {
  // The viewers' field-line scene seen from among its lines on a 203 x 117 view: discs of
  // every size, many of them larger than the view.
  KernelScope scope;
  PointArray points;
  ChargeArray charges;
  MakeFieldLineScene(points, charges, kRed, 2.0, 0.01, ComputePi());
  for (size_t i = 0; i < points.size(); i += 3) points[i].Colour = {40, 200, 90, 17};
  ViewCamera cam;
  cam.Position = {0.01, 0.02, -0.03};
  cam.Forward = {0.3, 1, 0.2};
  cam.Up = {0.1, 0, 1};
  cam.ViewDistance = 0.125;
  cam.PixelsPerUnit = 3779.527587890625 * 203 / 1920;
  CameraUpdate(cam);
  for (DiscKernel kernel : Kernels()) {
    ASSERT_TRUE(SetDiscKernel(kernel));
    for (RendererKind kind : kKinds) {
      ExpectSameOnEveryThreadCount(kind, points, cam, 203, 117, 203, "field lines");
      if (HasFatalFailure()) return;
    }
  }
}

TEST(RenderPointsOnThreads, RowsWithGapsKeepTheirGaps) {
  // A view whose rows lie stride pixels apart: the frame on threads writes what the frame
  // on one writes, and the pixels between the rows stay the fill (compared with them).
  KernelScope scope;
  std::mt19937_64 rng(31);
  for (DiscKernel kernel : Kernels()) {
    ASSERT_TRUE(SetDiscKernel(kernel));
    for (int trial = 0; trial < 4; ++trial) {
      const int32_t w = 9 + trial * 13, h = 17 + trial * 9, stride = w + 1 + trial;
      const PointArray points = RandomCloud(rng, 600);
      const ViewCamera cam = RandomCloudCamera(rng, trial % 2 == 1);
      for (RendererKind kind : kKinds) {
        ExpectSameOnEveryThreadCount(kind, points, cam, w, h, stride,
                                     "strided trial " + std::to_string(trial));
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(RenderPointsOnThreads, DepthBufferOverFramesOfChangingThreadsAndSizes) {
  // One state through frames on 1, 3, 7, 2 and 1 threads, with a resize between and an
  // empty frame, against a state that draws every frame on one thread: the same picture
  // and the same depth buffer after each frame, so that each frame starts from an empty
  // buffer whichever number of threads wrote the one before.
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> pos(-0.4, 0.4);
  RenderState banded, serial;
  const int threads[] = {1, 3, 7, 7, 2, 1, 4, 4, 3};
  const int32_t sizes[][2] = {{31, 23}, {31, 23}, {31, 23}, {31, 23}, {40, 9},
                              {40, 9},  {40, 9},  {31, 23}, {31, 23}};
  const size_t counts[] = {300, 900, 20, 700, 500, 400, 0, 800, 1};
  for (size_t frame = 0; frame < std::size(threads); ++frame) {
    PointArray points(counts[frame]);
    for (TracePoint& p : points) {
      p.Position = {1 + pos(rng), pos(rng), pos(rng)};
      p.Colour = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    }
    const ViewCamera cam = UnitCamera(10 + 5 * double(frame));
    const int32_t w = sizes[frame][0], h = sizes[frame][1];
    const Drawn want = DrawFrame(RendererKind::PixelDepth, points, cam, w, h, w, 1, serial);
    const Drawn got =
        DrawFrame(RendererKind::PixelDepth, points, cam, w, h, w, threads[frame], banded);
    ASSERT_EQ(got.pictures, want.pictures) << "frame " << frame;
    ASSERT_EQ(got.depth, want.depth) << "frame " << frame;
  }
}

TEST(RenderPointsOnThreads, APoolBusyWithAnotherJobDrawsTheSameOnOneThread) {
  // While another caller holds the worker pool, a frame's work runs on the calling thread
  // alone: the same bytes.
  std::mt19937_64 rng(12);
  const PointArray points = RandomCloud(rng, 2000);
  const ViewCamera cam = RandomCloudCamera(rng, true);
  std::atomic<int> phase{0};  // 1: the other job holds the pool; 2: it may end
  std::thread other([&] {
    RunOnWorkers(2, [&](size_t worker) {
      if (worker != 0) return;
      phase.store(1);
      phase.notify_all();
      phase.wait(1);
    });
  });
  phase.wait(0);
  for (RendererKind kind : kKinds) {
    RenderState serial, banded;
    const Drawn want = DrawFrame(kind, points, cam, 57, 43, 57, 1, serial);
    const Drawn got = DrawFrame(kind, points, cam, 57, 43, 57, 4, banded);
    EXPECT_EQ(got.pictures, want.pictures) << KindName(kind);
    EXPECT_EQ(got.depth, want.depth) << KindName(kind);
  }
  phase.store(2);
  phase.notify_all();
  other.join();
}

}  // namespace
