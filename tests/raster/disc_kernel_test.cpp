#include "raster/disc_kernel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "random_cloud.h"
#include "raster/renderer.h"
#include "reference_renderer.h"

namespace {

// Puts the kernel back as it was when the test ends.
struct KernelScope {
  DiscKernel saved = ActiveDiscKernel();
  ~KernelScope() { SetDiscKernel(saved); }
};

// At the origin looking along +x, z up, one pixel per metre: a point (D, -sx * D, sy * D)
// has Depth D and lands at ScreenX sx, ScreenY sy.
ViewCamera UnitCamera() {
  ViewCamera cam;
  cam.Forward = {1, 0, 0};
  cam.Up = {0, 0, 1};
  cam.ViewDistance = 1;
  cam.PixelsPerUnit = 1;
  CameraUpdate(cam);
  return cam;
}

// Draws the frames of ExpectSameAsReference's passes (clear with blue and green, red over
// it, all three over that) with kernel and returns the pixels after each pass.
std::vector<std::vector<RGBQUAD>> Draw(DiscKernel kernel, RendererKind kind,
                                       const PointArray& points, const ViewCamera& cam, int32_t w,
                                       int32_t h) {
  EXPECT_TRUE(SetDiscKernel(kernel));
  EXPECT_EQ(ActiveDiscKernel(), kernel);
  std::vector<RGBQUAD> memory(size_t(w) * h, RGBQUAD{7, 77, 177, 250});
  const Image view = PackedImage(memory.data(), w, h);
  RenderState state;
  std::vector<std::vector<RGBQUAD>> frames;
  const bool passes[3][3] = {{true, false, true}, {false, true, false}, {false, true, true}};
  for (const auto& pass : passes) {
    RenderPoints(kind, view, points, cam, state, pass[0], pass[1], pass[2]);
    frames.push_back(memory);
  }
  return frames;
}

// The two kernels and the reference on the same frames, bit for bit.
void ExpectKernelsAgree(RendererKind kind, const PointArray& points, const ViewCamera& cam,
                        int32_t w, int32_t h, const std::string& label) {
  ReferenceImage ref{w, h, std::vector<RGBQUAD>(size_t(w) * h)};
  std::vector<float> depth;
  const bool passes[3][3] = {{true, false, true}, {false, true, false}, {false, true, true}};
  std::vector<std::vector<RGBQUAD>> want;
  for (const auto& pass : passes) {
    ReferenceRender(kind, ref, points, cam, depth, pass[0], pass[1], pass[2]);
    want.push_back(ref.pixels);
  }
  for (DiscKernel kernel : {DiscKernel::Sse2, DiscKernel::Avx2}) {
    if (!DiscKernelAvailable(kernel)) continue;
    const auto got = Draw(kernel, kind, points, cam, w, h);
    for (size_t pass = 0; pass < want.size(); ++pass)
      for (size_t i = 0; i < want[pass].size(); ++i)
        ASSERT_EQ(got[pass][i], want[pass][i])
            << label << (kernel == DiscKernel::Avx2 ? " avx2" : " sse2") << " pass " << pass
            << " pixel " << i % w << "," << i / w;
  }
}

const RendererKind kDiscKinds[] = {RendererKind::DiscStereo, RendererKind::DiscCopyOpaque,
                                   RendererKind::DiscBlendAll};

TEST(DiscKernel, Sse2IsAlwaysThereAndAvx2WhereTheProcessorHasIt) {
  KernelScope scope;
  EXPECT_TRUE(DiscKernelAvailable(DiscKernel::Sse2));
  EXPECT_TRUE(SetDiscKernel(DiscKernel::Sse2));
  EXPECT_EQ(ActiveDiscKernel(), DiscKernel::Sse2);
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2");
  EXPECT_EQ(DiscKernelAvailable(DiscKernel::Avx2), avx2);
  EXPECT_EQ(SetDiscKernel(DiscKernel::Avx2), avx2);
  EXPECT_EQ(ActiveDiscKernel(), avx2 ? DiscKernel::Avx2 : DiscKernel::Sse2);
}

TEST(DiscKernel, BothKernelsMatchTheReferenceOnRandomClouds) {
  // Clouds from outside (small discs, whole squares) and inside (rows, rims and fills),
  // on views from 1 to 70 pixels wide: narrower than a group of four, and the last group
  // of a row against the view's right edge.
  KernelScope scope;
  std::mt19937_64 rng(4321);
  for (int trial = 0; trial < 30; ++trial) {
    const bool inside = trial % 2 == 1;
    const int32_t w = trial < 10 ? 1 + trial : 11 + trial * 17 % 60, h = 3 + trial * 7 % 40;
    const PointArray points = RandomCloud(rng, inside ? 120 : 300);
    const ViewCamera cam = RandomCloudCamera(rng, inside);
    for (RendererKind kind : kDiscKinds) {
      ExpectKernelsAgree(kind, points, cam, w, h, "trial " + std::to_string(trial));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(DiscKernel, BothKernelsMatchTheReferenceOnRimsAtEveryEdge) {
  // Discs of many radii, centred on, between and beside whole pixels, near each edge of
  // views 4 to 9 pixels wide and one 40 wide, so that spans start and end at every column.
  KernelScope scope;
  const double radii[] = {0.3, 0.8, 1.5, 2.5, 2.99, 3, 3.6, 4.5, 6.25, 11};
  const double offsets[] = {0, 0.25, 0.5, 1e-9};
  const int32_t widths[] = {4, 5, 6, 7, 9, 40};
  for (int32_t w : widths) {
    const int32_t h = 13;
    for (double r : radii)
      for (double o : offsets)
        for (double edge : {-2.0, 1.0, 0.5 * w, w - 2.0, w + 1.0}) {
          const double sx = edge - w / 2 + o, sy = h / 2 - 6.0 - o;
          const double D = 10 / r;
          const PointArray points = {{{D, -sx * D, sy * D}, {200, 120, 40, 9}},
                                     {{D, -(sx - 1.7) * D, (sy + 2.2) * D}, {10, 250, 90, 3}}};
          for (RendererKind kind : kDiscKinds) {
            ExpectKernelsAgree(kind, points, UnitCamera(), w, h,
                               "w " + std::to_string(w) + " r " + std::to_string(r) + " at " +
                                   std::to_string(sx) + "," + std::to_string(sy));
            if (HasFatalFailure()) return;
          }
        }
  }
}

}  // namespace
