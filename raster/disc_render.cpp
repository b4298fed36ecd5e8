// The disc variants on the two-lane SSE2 kernel, which every x86-64 processor runs.

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "raster/detail/disc_walk.h"
#include "raster/detail/render_math.h"
#include "raster/detail/render_passes.h"
#include "raster/detail/render_spans.h"

namespace {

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
      const __m128d lefts =
          _mm_max_pd(CeilFast2(_mm_add_pd(_mm_sub_pd(centre, halves), left_band)), first);
      const __m128d rights =
          _mm_min_pd(FloorFast2(_mm_add_pd(_mm_add_pd(centre, halves), right_band)), last);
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

// One disc, its square's rows [sq.iy0, sq.iy1]. Each row's arithmetic depends on the disc
// and the row alone (each row's dy is its own difference), so that a band may draw only
// its rows of the square.
template <typename Variant>
[[gnu::always_inline]] inline void DrawDisc(const Image& v, const Disc& disc,
                                            const DiscSquare& sq) {
  if (ShadesSquare(disc)) {
#if defined(__wasm_simd128__)
    ShadeSquare<Variant>(disc, v.pixels, v.stride, sq.ix0, sq.ix1, sq.iy0, sq.iy1);
#else
    for (int32_t y = sq.iy0; y <= sq.iy1; ++y) {
      const double dy = y - disc.cy;
      ShadeSpan<Variant>(disc, v.pixels + int64_t(y) * v.stride, sq.ix0, sq.ix1, dy * dy);
    }
#endif
    return;
  }
  DrawDiscRows<Variant>(disc, v.pixels, v.stride, sq.iy0, sq.iy1, sq.ix0, sq.ix1);
}

}  // namespace

template <typename Variant>
void DrawDiscs(const Image& v, const PointArray& points, const ViewCamera& cam) {
  const int32_t cw = v.w / 2, ch = v.h / 2;
  const double last_x = v.w - 1, last_y = v.h - 1;
  for (const TracePoint& point : points) {
    Disc disc;
    DiscSquare sq;
    if (!MakeDisc<Variant>(point, cam, cw, ch, last_x, last_y, disc, sq)) continue;
    DrawDisc<Variant>(v, disc, sq);
  }
}

template <typename Variant>
void DrawDiscBand(const Image& v, const RenderBands& bands, int32_t band) {
  const double last_x = v.w - 1, last_y = v.h - 1;
  const std::vector<BandDisc>& shown = bands.shown[size_t(band)];
  for (size_t k = shown.size(); k-- > 0;) {
    const BandDisc& d = shown[k];
    Disc disc;
    DiscSquare sq;
    if (!MakeDisc<Variant>(d.disc, last_x, last_y, disc, sq)) continue;
    sq.iy0 = d.y0;
    sq.iy1 = d.y1;
    DrawDisc<Variant>(v, disc, sq);
  }
}

#define FIELDLINES_DISC_PASSES(Variant)                                                 \
  template void DrawDiscs<Variant>(const Image&, const PointArray&, const ViewCamera&); \
  template void DrawDiscBand<Variant>(const Image&, const RenderBands&, int32_t);
FIELDLINES_DISC_PASSES(DiscBlueGreen)
FIELDLINES_DISC_PASSES(DiscRed)
FIELDLINES_DISC_PASSES(DiscAllThree)
FIELDLINES_DISC_PASSES(DiscCopyWhole)
