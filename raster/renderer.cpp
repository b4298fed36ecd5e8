#include "raster/renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/disc_kernel.h"
#include "raster/render_avx2.h"
#include "raster/render_math.h"
#include "raster/render_spans.h"

namespace {

struct ViewSize {
  RGBQUAD* pixels = nullptr;
  int32_t w = 0;
  int32_t h = 0;
};

ViewSize SizeOf(const PixelView& view) {
  if (view.Descriptor == nullptr) return {};  // an unmapped view has no pixels
  return {view.Elements(), view.UBound(1) + 1, view.UBound(2) + 1};
}

// Discs at least this wide walk each row's span; smaller ones shade their whole square.
constexpr double kSpanRadius = 3;

// A band this wide (pixels) on either side of each estimated rim edge is shaded pixel by
// pixel. The edges are estimated in real arithmetic: the computed coverage of a pixel
// differs from its real value by less than 1e-10 (every pixel of a drawn disc lies within
// r + 1 <= 10 001 pixels of the centre), and a pixel 0.01 beyond an edge lies at least
// 5e-9 beyond the circle of radius r + 0.5 or inside the one of radius r - 0.5. So
// outside the outer band the computed coverage is exactly 0, inside the inner band it is
// at least 1, and only the band between needs its own coverage.
constexpr double kEdgeBand = 0.01;

// The rows of a disc of full peak coverage: the interior of each row is exactly the
// colour, only the rim needs coverage arithmetic. The spans of a run of rows are found
// first, without branches, so that the rows' estimates overlap in the pipeline.
template <typename Variant>
void DrawDiscRows(const Disc& disc, RGBQUAD* pixels, int32_t w, int32_t iy0, int32_t iy1,
                  int32_t ix0, int32_t ix1) {
  constexpr int32_t kRun = 32;
  int32_t L[kRun], R[kRun], IL[kRun], IR[kRun];
  double dy2s[kRun];
  // Lane 0 works on the outer circle, lane 1 on the inner one.
  const __m128d radii2 = _mm_set_pd(disc.inner2, disc.outer2);
  const __m128d centre = _mm_set1_pd(disc.cx);
  const __m128d left_band = _mm_set_pd(kEdgeBand, -kEdgeBand);
  const __m128d right_band = _mm_set_pd(-kEdgeBand, kEdgeBand);
  const __m128d first = _mm_set1_pd(ix0), last = _mm_set1_pd(ix1);
  for (int32_t top = iy0; top <= iy1; top += kRun) {
    const int32_t rows = std::min(kRun, iy1 - top + 1);
    for (int32_t i = 0; i < rows; ++i) {
      const double dy = (top + i) - disc.cy;
      const double dy2 = dy * dy;
      // Half-widths of the two circles in this row, 0 where the row misses a circle.
      const __m128d halves =
          _mm_sqrt_pd(_mm_max_pd(_mm_sub_pd(radii2, _mm_set1_pd(dy2)), _mm_setzero_pd()));
      // Columns outside [L, R] have zero coverage, columns in [IL, IR] full coverage; an
      // inner half-width of 0 leaves [IL, IR] empty.
      const __m128d lefts = _mm_max_pd(
          CeilFast2(_mm_add_pd(_mm_sub_pd(centre, halves), left_band)), first);
      const __m128d rights = _mm_min_pd(
          FloorFast2(_mm_add_pd(_mm_add_pd(centre, halves), right_band)), last);
      const __m128i l = _mm_cvttpd_epi32(lefts), r = _mm_cvttpd_epi32(rights);
      L[i] = _mm_cvtsi128_si32(l);
      IL[i] = _mm_cvtsi128_si32(_mm_srli_si128(l, 4));
      R[i] = _mm_cvtsi128_si32(r);
      IR[i] = _mm_cvtsi128_si32(_mm_srli_si128(r, 4));
      dy2s[i] = dy2;
    }
    for (int32_t i = 0; i < rows; ++i) {
      RGBQUAD* row = pixels + int64_t(top + i) * w;
      if (L[i] > R[i]) continue;
      if (IL[i] > IR[i]) {
        ShadeSpan<Variant>(disc, row, L[i], R[i], dy2s[i]);
        continue;
      }
      ShadeRims<Variant>(disc, row, L[i], IL[i], IR[i], R[i], dy2s[i]);
      FillSpan<Variant>(disc, row, IL[i], IR[i]);
    }
  }
}

// The disc of one point and its bounding square clipped to the view, in pixel indices;
// false when the point draws nothing.
struct DiscSquare {
  int32_t iy0, iy1, ix0, ix1;
};

template <typename Variant>
[[gnu::always_inline]] inline bool MakeDisc(const TracePoint& point, const ViewCamera& cam,
                                            int32_t cw, int32_t ch, double last_x,
                                            double last_y, Disc& disc, DiscSquare& square) {
  constexpr uint32_t kBlueGreenBits = 0x0000FFFF, kRedBits = 0x00FF0000;
  constexpr uint32_t kWritten =
      Variant::kCopyWhole ? 0xFFFFFFFF
                          : (Variant::kBlueGreen ? kBlueGreenBits : 0) | (Variant::kRed ? kRedBits : 0);
  double ScreenX, ScreenY, Depth;
  if (!ProjectDisc(cam, point.Position, ScreenX, ScreenY, Depth)) return false;
  disc.cx = cw + ScreenX;
  disc.cy = ch - ScreenY;
  // A centre at infinity or not a number puts no disc on the view.
  if (!std::isfinite(disc.cx) || !std::isfinite(disc.cy)) return false;
  disc.r = 10 / Depth;              // pixels
  disc.a = 3.14 * disc.r * disc.r;  // peak coverage: the disc's area in pixels, at most 1
  if (disc.a > 1) disc.a = 1;
  if (disc.a < 0.001) return false;
  disc.outer2 = (disc.r + 0.5) * (disc.r + 0.5);
  disc.inner2 = disc.r > 0.5 ? (disc.r - 0.5) * (disc.r - 0.5) : 0;
  disc.colour = point.Colour;
  disc.blue = point.Colour.rgbBlue;
  disc.green = point.Colour.rgbGreen;
  disc.red = point.Colour.rgbRed;
  uint32_t word;
  std::memcpy(&word, &point.Colour, 4);
  disc.keep = ~kWritten;
  disc.set = word & kWritten;

  // The bounding square, clipped to the view in floating point.
  const double y0 = MaxFast(0.0, FloorFast(disc.cy + 0.5 - disc.r));
  const double y1 = MinFast(CeilFast(disc.cy - 0.5 + disc.r), last_y);
  const double x0 = MaxFast(FloorFast(disc.cx + 0.5 - disc.r), 0.0);
  const double x1 = MinFast(CeilFast(disc.cx - 0.5 + disc.r), last_x);
  if (!(y0 <= y1) || !(x0 <= x1)) return false;
  square = {int32_t(y0), int32_t(y1), int32_t(x0), int32_t(x1)};
  return true;
}

// Discs smaller than kSpanRadius, and those of less than full peak coverage, shade their
// whole square.
inline bool ShadesSquare(const Disc& disc) { return disc.r < kSpanRadius || disc.a < 1; }

template <typename Variant>
void DrawDiscs(const ViewSize& v, const PointArray& points, const ViewCamera& cam) {
  const int32_t cw = v.w / 2, ch = v.h / 2;
  const double last_x = v.w - 1, last_y = v.h - 1;
  for (const TracePoint& point : points) {
    Disc disc;
    DiscSquare sq;
    if (!MakeDisc<Variant>(point, cam, cw, ch, last_x, last_y, disc, sq)) continue;
    if (ShadesSquare(disc)) {
      for (int32_t y = sq.iy0; y <= sq.iy1; ++y) {
        const double dy = y - disc.cy;
        ShadeSpan<Variant>(disc, v.pixels + int64_t(y) * v.w, sq.ix0, sq.ix1, dy * dy);
      }
      continue;
    }
    DrawDiscRows<Variant>(disc, v.pixels, v.w, sq.iy0, sq.iy1, sq.ix0, sq.ix1);
  }
}

// DrawDiscRows in four lanes: the spans of two rows per estimate, two pixels of each rim
// per step, the small discs' squares four pixels at a time. The view is at least four
// pixels wide.
template <typename Variant>
FIELDLINES_AVX2 void DrawDiscRowsAvx2(const Disc& disc, const ShadeLanes4<Variant>& lanes,
                                      RGBQUAD* pixels, int32_t w, int32_t iy0, int32_t iy1,
                                      int32_t ix0, int32_t ix1) {
  constexpr int32_t kRun = 32;  // even: rows go in pairs
  alignas(16) int32_t lefts[kRun][2], rights[kRun][2];  // outer, inner circle of each row
  alignas(16) double dy2s[kRun];
  // Lanes 0 and 1 work on the outer and inner circle of one row, 2 and 3 on the next row.
  // The band is added to the centre before the half-width: the order of the two sums
  // moves an estimate by far less than the band.
  const __m256d radii2 = _mm256_setr_pd(disc.outer2, disc.inner2, disc.outer2, disc.inner2);
  const __m256d left_edge = _mm256_add_pd(
      _mm256_set1_pd(disc.cx), _mm256_setr_pd(-kEdgeBand, kEdgeBand, -kEdgeBand, kEdgeBand));
  const __m256d right_edge = _mm256_add_pd(
      _mm256_set1_pd(disc.cx), _mm256_setr_pd(kEdgeBand, -kEdgeBand, kEdgeBand, -kEdgeBand));
  const __m256d first = _mm256_set1_pd(ix0), last = _mm256_set1_pd(ix1);
  const __m256d pair = _mm256_setr_pd(0, 0, 1, 1), two = _mm256_set1_pd(2.0);
  constexpr int kCeil = _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC;
  constexpr int kFloor = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
  for (int32_t top = iy0; top <= iy1; top += kRun) {
    const int32_t rows = std::min(kRun, iy1 - top + 1);
    __m256d dy = _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(top), pair), _mm256_set1_pd(disc.cy));
    for (int32_t i = 0; i < rows; i += 2, dy = _mm256_add_pd(dy, two)) {
      const __m256d dy2 = _mm256_mul_pd(dy, dy);
      const __m256d halves = _mm256_sqrt_pd(
          _mm256_max_pd(_mm256_sub_pd(radii2, dy2), _mm256_setzero_pd()));
      const __m256d l = _mm256_max_pd(_mm256_round_pd(_mm256_sub_pd(left_edge, halves), kCeil), first);
      const __m256d r = _mm256_min_pd(_mm256_round_pd(_mm256_add_pd(right_edge, halves), kFloor), last);
      _mm_store_si128(reinterpret_cast<__m128i*>(lefts[i]), _mm256_cvttpd_epi32(l));
      _mm_store_si128(reinterpret_cast<__m128i*>(rights[i]), _mm256_cvttpd_epi32(r));
      _mm_store_pd(dy2s + i, _mm256_castpd256_pd128(_mm256_permute4x64_pd(dy2, 0x08)));
    }
    for (int32_t i = 0; i < rows; ++i) {
      RGBQUAD* row = pixels + int64_t(top + i) * w;
      const int32_t L = lefts[i][0], IL = lefts[i][1], R = rights[i][0], IR = rights[i][1];
      if (L > R) continue;
      const __m256d dy2 = _mm256_set1_pd(dy2s[i]);
      const int32_t steps = IL <= IR ? RimSteps(L, IL, IR, R) : 0;
      if (steps == 0) {
        ShadeSpan4<Variant>(lanes, row, L, R, w, dy2);  // an interior pixel gets a fill's bytes
        continue;
      }
      if (steps == 1) {
        ShadeRowOneStep<Variant>(disc, lanes, row, L, IL, IR, R, dy2);
        continue;
      }
      ShadeRims4<Variant>(lanes, row, L, R, steps, dy2);
      FillSpan8<Variant>(disc, row, IL, IR);
    }
  }
}

template <typename Variant>
FIELDLINES_AVX2 void DrawDiscsAvx2(const ViewSize& v, const PointArray& points,
                                   const ViewCamera& cam) {
  const int32_t cw = v.w / 2, ch = v.h / 2;
  const double last_x = v.w - 1, last_y = v.h - 1;
  // The discs of a batch of points are made first and drawn after, so that the
  // projections, which depend on nothing drawn, overlap one another.
  constexpr size_t kBatch = 32;
  Disc discs[kBatch];
  DiscSquare squares[kBatch];
  for (size_t first = 0; first < points.size(); first += kBatch) {
    const size_t end = std::min(points.size(), first + kBatch);
    size_t count = 0;
    for (size_t i = first; i < end; ++i)
      count += MakeDisc<Variant>(points[i], cam, cw, ch, last_x, last_y, discs[count], squares[count]);
    for (size_t k = 0; k < count; ++k) {
      const Disc& disc = discs[k];
      const DiscSquare& sq = squares[k];
      const ShadeLanes4<Variant> lanes(disc);
      if (ShadesSquare(disc)) {
        ShadeSquare4<Variant>(lanes, v.pixels, v.w, sq.ix0, sq.ix1, sq.iy0, sq.iy1, disc.cy);
        continue;
      }
      DrawDiscRowsAvx2<Variant>(disc, lanes, v.pixels, v.w, sq.iy0, sq.iy1, sq.ix0, sq.ix1);
    }
  }
}

// The kernel chosen once: AVX2 where the processor has it and the environment does not
// ask for SSE2.
bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

std::atomic<DiscKernel>& KernelChoice() {
  static std::atomic<DiscKernel> choice = [] {
    const char* forced = std::getenv("FIELDLINES_DISC_KERNEL");
    const bool sse2 = forced != nullptr && std::strcmp(forced, "sse2") == 0;
    return HasAvx2() && !sse2 ? DiscKernel::Avx2 : DiscKernel::Sse2;
  }();
  return choice;
}

template <typename Variant>
void DrawDiscsWith(const ViewSize& v, const PointArray& points, const ViewCamera& cam) {
  if (v.w >= 4 && KernelChoice().load(std::memory_order_relaxed) == DiscKernel::Avx2)
    DrawDiscsAvx2<Variant>(v, points, cam);
  else
    DrawDiscs<Variant>(v, points, cam);
}

template <bool kDepth>
void DrawPixels(const ViewSize& v, const PointArray& points, const ViewCamera& cam,
                RenderState* state) {
  const int32_t cw = v.w / 2;
  const int32_t ch = v.h / 2;
  const double w = v.w, h = v.h;
  float* depth = kDepth ? state->DepthBuffer.data() : nullptr;
  int64_t* written = kDepth ? state->DepthWrites.data() : nullptr;
  size_t count = 0;
  for (const TracePoint& point : points) {
    ProjectedPoint3 pp;
    if (!ProjectPixel(cam, point.Position, pp)) continue;
    // Rounded and tested against the view in floating point.
    const double fx = RoundHalfEven(cw + pp.ScreenX);
    const double fy = RoundHalfEven(ch - pp.ScreenY);
    if (!(fx >= 0 && fy >= 0 && fx < w && fy < h)) continue;
    const int64_t index = int64_t(fy) * v.w + int64_t(fx);
    if constexpr (kDepth) {
      const float cell = depth[index];
      if (cell != 0 && !(pp.DistSq < cell)) continue;
    }
    const double f = 1 / (pp.DistSq + 1);
    RGBQUAD& px = v.pixels[index];
    px.rgbBlue = uint8_t(RoundToInt(point.Colour.rgbBlue * f));
    px.rgbGreen = uint8_t(RoundToInt(point.Colour.rgbGreen * f));
    px.rgbRed = uint8_t(RoundToInt(point.Colour.rgbRed * f));
    if constexpr (kDepth) {
      depth[index] = float(pp.DistSq);
      written[count++] = index;
    }
  }
  if constexpr (kDepth) state->DepthWriteCount = count;
}

// Zeroes the depth buffer, making it anew when the view's size changed, and readies the
// record of the cells this frame writes for up to points cells.
RenderState* PrepareDepthBuffer(RenderState& state, const ViewSize& v, size_t points) {
  const size_t cells = size_t(v.w) * size_t(v.h);
  std::vector<float>& buffer = state.DepthBuffer;
  if (state.DepthW != v.w || state.DepthH != v.h || buffer.size() != cells) {
    buffer.assign(cells, 0.0f);
    state.DepthW = v.w;
    state.DepthH = v.h;
  } else {
    float* depth = buffer.data();
    for (size_t i = 0; i < state.DepthWriteCount; ++i) depth[state.DepthWrites[i]] = 0;
  }
  state.DepthWriteCount = 0;
  if (state.DepthWrites.size() < points) state.DepthWrites.resize(points);
  return &state;
}

}  // namespace

void RenderPoints(RendererKind kind, const PixelView& view, const PointArray& points,
                  const ViewCamera& cam, RenderState& state, bool ClearFirst, bool DrawRed,
                  bool DrawBlueGreen) {
  const ViewSize v = SizeOf(view);
  if (ClearFirst && v.pixels) std::memset(static_cast<void*>(v.pixels), 0, size_t(v.w) * size_t(v.h) * 4);
  if (points.empty() || v.pixels == nullptr) return;  // a list never filled has no dimensions

  switch (kind) {
    case RendererKind::DiscStereo:
      if (DrawRed && DrawBlueGreen) DrawDiscsWith<DiscAllThree>(v, points, cam);
      else if (DrawRed) DrawDiscsWith<DiscRed>(v, points, cam);
      else if (DrawBlueGreen) DrawDiscsWith<DiscBlueGreen>(v, points, cam);
      return;
    case RendererKind::DiscCopyOpaque:
      DrawDiscsWith<DiscCopyWhole>(v, points, cam);
      return;
    case RendererKind::DiscBlendAll:
      DrawDiscsWith<DiscAllThree>(v, points, cam);
      return;
    case RendererKind::PixelDepth:
      DrawPixels<true>(v, points, cam, PrepareDepthBuffer(state, v, points.size()));
      return;
    case RendererKind::Pixel:
      DrawPixels<false>(v, points, cam, nullptr);
      return;
  }
}

DiscKernel ActiveDiscKernel() { return KernelChoice().load(std::memory_order_relaxed); }

bool DiscKernelAvailable(DiscKernel kernel) {
  switch (kernel) {
    case DiscKernel::Sse2:
      return true;
    case DiscKernel::Avx2:
      return HasAvx2();
  }
  return false;
}

bool SetDiscKernel(DiscKernel kernel) {
  if (!DiscKernelAvailable(kernel)) return false;
  KernelChoice().store(kernel, std::memory_order_relaxed);
  return true;
}
