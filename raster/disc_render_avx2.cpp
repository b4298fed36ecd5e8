// The disc variants on the four-lane AVX2 kernel. Every function here carries the avx2
// target itself (FIELDLINES_AVX2); the file has no compile flags of its own, and the
// renderer calls in only after the processor was found to have AVX2.

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/detail/disc_walk.h"
#include "raster/detail/render_avx2.h"
#include "raster/detail/render_passes.h"
#include "raster/detail/render_spans.h"

namespace {

// DrawDiscRows in four lanes: the spans of two rows per estimate, two pixels of each rim
// per step, the small discs' squares four pixels at a time. The view is at least four
// pixels wide.
//
// The rows go in runs of kRun from iy0, and the row distances of a run are sums from its
// first row, so a row's arithmetic depends on where its run starts. With kBanded only the
// rows [by0, by1] are drawn, each with the arithmetic it has when the whole square is: the
// runs still start at iy0 + k kRun, and the sums run from the run's first row.
template <typename Variant, bool kBanded>
FIELDLINES_AVX2 void DrawDiscRowsAvx2(const Disc& disc, const ShadeLanes4<Variant>& lanes,
                                      RGBQUAD* pixels, int32_t stride, int32_t w, int32_t iy0,
                                      int32_t iy1, int32_t ix0, int32_t ix1, int32_t by0,
                                      int32_t by1) {
  constexpr int32_t kRun = 32;                          // even: rows go in pairs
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
  int32_t top = iy0, bottom = iy1;
  if constexpr (kBanded) {
    if (by0 > iy0) top += (by0 - iy0) / kRun * kRun;  // the run that holds row by0
    bottom = std::min(iy1, by1);
  }
  for (; top <= bottom; top += kRun) {
    const int32_t rows = std::min(kRun, iy1 - top + 1);
    __m256d dy = _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(top), pair), _mm256_set1_pd(disc.cy));
    int32_t from = 0, to = rows;  // the rows of the run drawn: [from, to)
    if constexpr (kBanded) {
      from = std::max(0, by0 - top);
      to = std::min(rows, by1 - top + 1);
      for (int32_t i = 0; i < (from & ~1); i += 2) dy = _mm256_add_pd(dy, two);
    }
    for (int32_t i = from & ~1; i < to; i += 2, dy = _mm256_add_pd(dy, two)) {
      const __m256d dy2 = _mm256_mul_pd(dy, dy);
      const __m256d halves =
          _mm256_sqrt_pd(_mm256_max_pd(_mm256_sub_pd(radii2, dy2), _mm256_setzero_pd()));
      const __m256d l =
          _mm256_max_pd(_mm256_round_pd(_mm256_sub_pd(left_edge, halves), kCeil), first);
      const __m256d r =
          _mm256_min_pd(_mm256_round_pd(_mm256_add_pd(right_edge, halves), kFloor), last);
      _mm_store_si128(reinterpret_cast<__m128i*>(lefts[i]), _mm256_cvttpd_epi32(l));
      _mm_store_si128(reinterpret_cast<__m128i*>(rights[i]), _mm256_cvttpd_epi32(r));
      _mm_store_pd(dy2s + i, _mm256_castpd256_pd128(_mm256_permute4x64_pd(dy2, 0x08)));
    }
    for (int32_t i = from; i < to; ++i) {
      RGBQUAD* row = pixels + int64_t(top + i) * stride;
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

// One disc of a batch, the rows [by0, by1] of its square.
template <typename Variant, bool kBanded>
FIELDLINES_AVX2 __attribute__((always_inline)) inline void DrawDiscAvx2(const Image& v,
                                                                        const Disc& disc,
                                                                        const DiscSquare& sq,
                                                                        int32_t by0, int32_t by1) {
  const ShadeLanes4<Variant> lanes(disc);
  if (ShadesSquare(disc)) {
    // Each row's distance is its own difference, and two rows shaded together keep to
    // their own lanes: any rows of the square may be drawn alone.
    ShadeSquare4<Variant>(lanes, v.pixels, v.stride, v.w, sq.ix0, sq.ix1, std::max(sq.iy0, by0),
                          std::min(sq.iy1, by1), disc.cy);
    return;
  }
  DrawDiscRowsAvx2<Variant, kBanded>(disc, lanes, v.pixels, v.stride, v.w, sq.iy0, sq.iy1, sq.ix0,
                                     sq.ix1, by0, by1);
}

}  // namespace

template <typename Variant>
FIELDLINES_AVX2 void DrawDiscsAvx2(const Image& v, const PointArray& points,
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
      count +=
          MakeDisc<Variant>(points[i], cam, cw, ch, last_x, last_y, discs[count], squares[count]);
    for (size_t k = 0; k < count; ++k)
      DrawDiscAvx2<Variant, false>(v, discs[k], squares[k], squares[k].iy0, squares[k].iy1);
  }
}

template <typename Variant>
FIELDLINES_AVX2 void DrawDiscBandAvx2(const Image& v, const RenderBands& bands, int32_t band) {
  const double last_x = v.w - 1, last_y = v.h - 1;
  const std::vector<BandDisc>& shown = bands.shown[size_t(band)];
  constexpr size_t kBatch = 32;
  Disc discs[kBatch];
  DiscSquare squares[kBatch];
  const BandDisc* rows[kBatch];
  for (size_t end = shown.size(); end > 0;) {
    const size_t first = end > kBatch ? end - kBatch : 0;
    size_t count = 0;
    for (size_t i = end; i-- > first;) {
      rows[count] = &shown[i];
      count += MakeDisc<Variant>(shown[i].disc, last_x, last_y, discs[count], squares[count]);
    }
    for (size_t k = 0; k < count; ++k)
      DrawDiscAvx2<Variant, true>(v, discs[k], squares[k], rows[k]->y0, rows[k]->y1);
    end = first;
  }
}

#define FIELDLINES_DISC_PASSES_AVX2(Variant)                                                \
  template void DrawDiscsAvx2<Variant>(const Image&, const PointArray&, const ViewCamera&); \
  template void DrawDiscBandAvx2<Variant>(const Image&, const RenderBands&, int32_t);
FIELDLINES_DISC_PASSES_AVX2(DiscBlueGreen)
FIELDLINES_DISC_PASSES_AVX2(DiscRed)
FIELDLINES_DISC_PASSES_AVX2(DiscAllThree)
FIELDLINES_DISC_PASSES_AVX2(DiscCopyWhole)
