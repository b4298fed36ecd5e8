// The bins of a frame's discs in the lanes of AVX2: four points projected at once, with the
// operations of ProjectDisc and MakeDiscAt in their order (a lane's division is the
// division of one lane alone, and nothing is fused), so each disc binned is the one the
// single-lane walk bins. Every function here carries the avx2 target itself; the renderer
// calls in only after the processor was found to have AVX2.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/detail/disc_walk.h"
#include "raster/detail/render_math.h"
#include "raster/detail/render_passes.h"

namespace {

// FloorFast and CeilFast in four lanes.
FIELDLINES_AVX2 inline __m256d FloorFast4(__m256d x) {
  const __m256d shift = _mm256_set1_pd(kRoundShift);
  const __m256d t = _mm256_sub_pd(_mm256_add_pd(x, shift), shift);
  return _mm256_sub_pd(t, _mm256_and_pd(_mm256_cmp_pd(t, x, _CMP_GT_OQ), _mm256_set1_pd(1.0)));
}
FIELDLINES_AVX2 inline __m256d CeilFast4(__m256d x) {
  const __m256d shift = _mm256_set1_pd(kRoundShift);
  const __m256d t = _mm256_sub_pd(_mm256_add_pd(x, shift), shift);
  return _mm256_add_pd(t, _mm256_and_pd(_mm256_cmp_pd(t, x, _CMP_LT_OQ), _mm256_set1_pd(1.0)));
}

// The bins of one point's disc, in one lane: the disc and its rows as MakeDisc finds them.
FIELDLINES_AVX2 inline void BinOne(const TracePoint& point, const ViewCamera& cam, int32_t cw,
                                   int32_t ch, double last_x, double last_y,
                                   const int32_t* band_of_row, std::vector<BinnedDisc>* lists) {
  BinnedDisc binned;
  Disc disc;
  DiscSquare sq;
  if (!ProjectDiscCentre(point, cam, cw, ch, binned.cx, binned.cy, binned.r)) return;
  binned.colour = point.Colour;
  if (!MakeDisc<DiscCopyWhole>(binned, last_x, last_y, disc, sq)) return;
  for (int32_t b = band_of_row[sq.iy0], last = band_of_row[sq.iy1]; b <= last; ++b)
    lists[b].push_back(binned);
}

}  // namespace

FIELDLINES_AVX2 void BinDiscsAvx2(const Image& v, const PointArray& points, const ViewCamera& cam,
                                  size_t from, size_t to, const int32_t* band_of_row,
                                  std::vector<BinnedDisc>* lists) {
  static_assert(sizeof(TracePoint) == 32, "a point is read as four doubles");
  const int32_t cw = v.w / 2, ch = v.h / 2;
  const double last_x = v.w - 1, last_y = v.h - 1;
  const __m256d px = _mm256_set1_pd(cam.Position.x), py = _mm256_set1_pd(cam.Position.y),
                pz = _mm256_set1_pd(cam.Position.z);
  const __m256d dx = _mm256_set1_pd(cam.DepthAxis.x), dy = _mm256_set1_pd(cam.DepthAxis.y),
                dz = _mm256_set1_pd(cam.DepthAxis.z);
  const __m256d rx = _mm256_set1_pd(cam.ScreenRight.x), ry = _mm256_set1_pd(cam.ScreenRight.y),
                rz = _mm256_set1_pd(cam.ScreenRight.z);
  const __m256d ux = _mm256_set1_pd(cam.ScreenUp.x), uy = _mm256_set1_pd(cam.ScreenUp.y),
                uz = _mm256_set1_pd(cam.ScreenUp.z);
  const __m256d front = _mm256_set1_pd(0.001), ten = _mm256_set1_pd(10);
  const __m256d centre_x = _mm256_set1_pd(cw), centre_y = _mm256_set1_pd(ch);
  const __m256d half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
  const __m256d right_end = _mm256_set1_pd(last_x), bottom_end = _mm256_set1_pd(last_y);
  const __m256d pi = _mm256_set1_pd(3.14), least = _mm256_set1_pd(0.001);
  size_t i = from;
  for (; i + 4 <= to; i += 4) {
    // The four points' x, y, z, each in a register of four lanes.
    const auto* p = reinterpret_cast<const double*>(points.data() + i);
    const __m256d p0 = _mm256_loadu_pd(p), p1 = _mm256_loadu_pd(p + 4);
    const __m256d p2 = _mm256_loadu_pd(p + 8), p3 = _mm256_loadu_pd(p + 12);
    const __m256d t0 = _mm256_unpacklo_pd(p0, p1), t1 = _mm256_unpackhi_pd(p0, p1);
    const __m256d t2 = _mm256_unpacklo_pd(p2, p3), t3 = _mm256_unpackhi_pd(p2, p3);
    const __m256d x = _mm256_permute2f128_pd(t0, t2, 0x20);
    const __m256d y = _mm256_permute2f128_pd(t1, t3, 0x20);
    const __m256d z = _mm256_permute2f128_pd(t0, t2, 0x31);
    // ProjectDisc, ProjectDiscCentre and MakeDiscAt's peak coverage and square.
    const __m256d vx = _mm256_sub_pd(x, px), vy = _mm256_sub_pd(y, py), vz = _mm256_sub_pd(z, pz);
    const __m256d depth = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(vx, dx), _mm256_mul_pd(vy, dy)),
                                        _mm256_mul_pd(vz, dz));
    const __m256d screen_x =
        _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(vx, rx), _mm256_mul_pd(vy, ry)),
                                    _mm256_mul_pd(vz, rz)),
                      depth);
    const __m256d screen_y =
        _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(vx, ux), _mm256_mul_pd(vy, uy)),
                                    _mm256_mul_pd(vz, uz)),
                      depth);
    const __m256d cx = _mm256_add_pd(centre_x, screen_x);
    const __m256d cy = _mm256_sub_pd(centre_y, screen_y);
    const __m256d r = _mm256_div_pd(ten, depth);
    const __m256d a = _mm256_mul_pd(_mm256_mul_pd(pi, r), r);
    const __m256d y0 = _mm256_max_pd(zero, FloorFast4(_mm256_sub_pd(_mm256_add_pd(cy, half), r)));
    const __m256d y1 =
        _mm256_min_pd(CeilFast4(_mm256_add_pd(_mm256_sub_pd(cy, half), r)), bottom_end);
    const __m256d x0 = _mm256_max_pd(FloorFast4(_mm256_sub_pd(_mm256_add_pd(cx, half), r)), zero);
    const __m256d x1 =
        _mm256_min_pd(CeilFast4(_mm256_add_pd(_mm256_sub_pd(cx, half), r)), right_end);
    // In front, a finite centre (x - x is 0 for finite x alone), a peak coverage not below
    // 0.001 (a peak above 1 is cut to 1, which passes as well) and a square on the view.
    __m256d keep = _mm256_cmp_pd(depth, front, _CMP_GE_OQ);
    keep = _mm256_and_pd(keep, _mm256_cmp_pd(_mm256_sub_pd(cx, cx), zero, _CMP_EQ_OQ));
    keep = _mm256_and_pd(keep, _mm256_cmp_pd(_mm256_sub_pd(cy, cy), zero, _CMP_EQ_OQ));
    keep = _mm256_and_pd(keep, _mm256_cmp_pd(a, least, _CMP_NLT_UQ));
    keep = _mm256_and_pd(keep, _mm256_cmp_pd(y0, y1, _CMP_LE_OQ));
    keep = _mm256_and_pd(keep, _mm256_cmp_pd(x0, x1, _CMP_LE_OQ));
    int kept = _mm256_movemask_pd(keep);
    if (kept == 0) continue;
    alignas(32) double cxs[4], cys[4], rs[4];
    alignas(16) int32_t tops[4], bottoms[4];
    _mm256_store_pd(cxs, cx);
    _mm256_store_pd(cys, cy);
    _mm256_store_pd(rs, r);
    _mm_store_si128(reinterpret_cast<__m128i*>(tops), _mm256_cvttpd_epi32(_mm256_and_pd(y0, keep)));
    _mm_store_si128(reinterpret_cast<__m128i*>(bottoms),
                    _mm256_cvttpd_epi32(_mm256_and_pd(y1, keep)));
    for (; kept != 0; kept &= kept - 1) {
      const int lane = __builtin_ctz(unsigned(kept));
      const BinnedDisc binned{cxs[lane], cys[lane], rs[lane], points[i + size_t(lane)].Colour};
      for (int32_t b = band_of_row[tops[lane]], last = band_of_row[bottoms[lane]]; b <= last; ++b)
        lists[b].push_back(binned);
    }
  }
  for (; i < to; ++i) BinOne(points[i], cam, cw, ch, last_x, last_y, band_of_row, lists);
}
