// FindShownDiscs in the lanes of AVX2. Each disc first tests its square's span on each row,
// without square roots, and walks only the rows from the first to the last that the test
// leaves open: a square under 64 columns wide with the bits of its reach and covered circle
// found four lanes at once and tested and covered without branches, any other with the
// reach and the covered half-width of four rows per square root. Every function here
// carries the avx2 target itself; the renderer calls in only after the processor was found
// to have AVX2.

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/detail/cover_bits.h"
#include "raster/detail/disc_walk.h"
#include "raster/detail/render_passes.h"

namespace {

// Walks the rows [y0, y1] of one disc's square (within the band from row by0, words a row):
// returns whether a row holds a reached pixel not yet covered, with the first and last such
// row, and covers the disc's covered pixels. The columns of a run of rows are found first,
// without branches, so that the rows' square roots overlap in the pipeline.
FIELDLINES_AVX2 bool WalkDisc(const Disc& disc, const DiscSquare& sq, int32_t y0, int32_t y1,
                              uint64_t* covered, int32_t by0, size_t words, int32_t& first,
                              int32_t& last) {
  constexpr int32_t kRun = 32;  // rows go in fours
  // Per row: the reach's and the covered circle's first and last columns.
  alignas(16) int32_t lefts[kRun][2], rights[kRun][2];
  const double reach = disc.r + 0.5 + kCoverMargin;
  // Only a disc of peak coverage 1 covers.
  const double inner = disc.a >= 1 ? disc.r - 0.5 - kCoverMargin : 0;
  const double inner2 = inner > 0 ? inner * inner : 0;
  // Lanes 0 and 1 work on the reach and the covered circle of one row, 2 and 3 on the next.
  const __m256d radii2 = _mm256_setr_pd(reach * reach, inner2, reach * reach, inner2);
  const __m256d centre = _mm256_set1_pd(disc.cx), cy = _mm256_set1_pd(disc.cy);
  const __m256d left_end = _mm256_set1_pd(sq.ix0), right_end = _mm256_set1_pd(sq.ix1);
  const __m256d pair = _mm256_setr_pd(0, 0, 1, 1), two = _mm256_set1_pd(2.0);
  const __m256d none = _mm256_set1_pd(-1.0);
  constexpr int kCeil = _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC;
  constexpr int kFloor = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
  first = -1;
  last = -1;
  for (int32_t top = y0; top <= y1; top += kRun) {
    const int32_t rows = std::min(kRun, y1 - top + 1);
    for (int32_t i = 0; i < rows; i += 4) {
      const __m256d dy = _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(top + i), pair), cy);
      const __m256d dy_next = _mm256_add_pd(dy, two);
      const __m256d room = _mm256_sub_pd(radii2, _mm256_mul_pd(dy, dy));
      const __m256d room_next = _mm256_sub_pd(radii2, _mm256_mul_pd(dy_next, dy_next));
      // The square roots of four rows in single precision, eight lanes at once: within
      // 1e-7 of the half-width, far inside the margin.
      const __m256 roots = _mm256_sqrt_ps(
          _mm256_max_ps(_mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(room)),
                                             _mm256_cvtpd_ps(room_next), 1),
                        _mm256_setzero_ps()));
      const __m256d halves[2] = {_mm256_cvtps_pd(_mm256_castps256_ps128(roots)),
                                 _mm256_cvtps_pd(_mm256_extractf128_ps(roots, 1))};
      const __m256d rooms[2] = {room, room_next};
      for (int k = 0; k < 2; ++k) {
        // A half-width of -1 where a row misses a circle leaves its columns empty.
        const __m256d half = _mm256_blendv_pd(
            halves[k], none, _mm256_cmp_pd(rooms[k], _mm256_setzero_pd(), _CMP_LE_OQ));
        const __m256d l =
            _mm256_max_pd(_mm256_round_pd(_mm256_sub_pd(centre, half), kCeil), left_end);
        const __m256d r =
            _mm256_min_pd(_mm256_round_pd(_mm256_add_pd(centre, half), kFloor), right_end);
        _mm_store_si128(reinterpret_cast<__m128i*>(lefts[i + 2 * k]), _mm256_cvttpd_epi32(l));
        _mm_store_si128(reinterpret_cast<__m128i*>(rights[i + 2 * k]), _mm256_cvttpd_epi32(r));
      }
    }
    uint64_t* const rows_at = covered + size_t(top - by0) * words;
    uint64_t* row = rows_at;
    for (int32_t i = 0; i < rows; ++i, row += words) {
      const int32_t l = lefts[i][0], r = rights[i][0];
      bool open;  // the row holds a reached pixel not yet covered
      // Spans of up to 64 pixels, all the rows of discs of radius below 31, without branches.
      if (r - l < 64) {
        open = ShortSpanUncovered(row, ShortSpanOf(l, r));
      } else {
        open = !AllCovered(row, l, r);
      }
      const int32_t y = top + i;
      first = first < 0 && open ? y : first;
      last = open ? y : last;
    }
    // A disc that shows on none of these rows covers nothing there that is not covered
    // already; the bits may always hold fewer pixels than are covered.
    if (first < 0) continue;
    row = rows_at;
    for (int32_t i = 0; i < rows; ++i, row += words) {
      const int32_t il = lefts[i][1], ir = rights[i][1];
      if (ir - il < 64) {
        CoverShortSpan(row, ShortSpanOf(il, ir));
      } else {
        Cover(row, il, ir);
      }
    }
  }
  return first >= 0;
}

// MakeDisc of a disc the bins hold, with only what the walk reads of it: the centre, the
// radius and the peak coverage.
FIELDLINES_AVX2 inline bool MakeWalkedDisc(const BinnedDisc& binned, double last_x, double last_y,
                                           Disc& disc, DiscSquare& square) {
  disc.cx = binned.cx;
  disc.cy = binned.cy;
  disc.r = binned.r;
  disc.a = PeakCoverage(binned.r);
  return disc.a >= 0.001 && SquareOf(binned.cx, binned.cy, binned.r, last_x, last_y, square);
}

// The rows of a disc whose bits are found at once (NarrowRowBits) at most.
constexpr int32_t kNarrowRows = 64;

// The bits of the rows [y0, y1] of a disc whose square is under 64 columns wide, in the word
// of its square's first column and the next: for row y0 + i, lows[2 i] and highs[2 i] the
// reach's, lows[2 i + 1] and highs[2 i + 1] the covered circle's. Pairs of rows, so one row
// more is written where the rows are odd. The same circles as WalkDisc's, their
// half-widths in double precision, without branches.
FIELDLINES_AVX2 void NarrowRowBits(const Disc& disc, const DiscSquare& sq, int32_t y0, int32_t y1,
                                   uint64_t* lows, uint64_t* highs) {
  const double reach = disc.r + 0.5 + kCoverMargin;
  // Only a disc of peak coverage 1 covers.
  const double inner = disc.a >= 1 ? disc.r - 0.5 - kCoverMargin : 0;
  const double inner2 = inner > 0 ? inner * inner : 0;
  // Lanes 0 and 1 work on the reach and the covered circle of one row, 2 and 3 on the next.
  const __m256d radii2 = _mm256_setr_pd(reach * reach, inner2, reach * reach, inner2);
  const __m256d centre = _mm256_set1_pd(disc.cx), cy = _mm256_set1_pd(disc.cy);
  const __m256d left_end = _mm256_set1_pd(sq.ix0), right_end = _mm256_set1_pd(sq.ix1);
  const __m256d base = _mm256_set1_pd(double(sq.ix0 & ~63));
  const __m256d pair = _mm256_setr_pd(0, 0, 1, 1), none = _mm256_set1_pd(-1.0);
  const __m256i ones = _mm256_set1_epi64x(-1), one = _mm256_set1_epi64x(1);
  const __m256i last_bit = _mm256_set1_epi64x(127), bits = _mm256_set1_epi64x(128);
  constexpr int kCeil = _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC;
  constexpr int kFloor = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
  for (int32_t y = y0; y <= y1; y += 2, lows += 4, highs += 4) {
    const __m256d dy = _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(y), pair), cy);
    const __m256d room = _mm256_sub_pd(radii2, _mm256_mul_pd(dy, dy));
    // A half-width of -1 where a row misses a circle leaves its columns empty.
    const __m256d half =
        _mm256_blendv_pd(_mm256_sqrt_pd(_mm256_max_pd(room, _mm256_setzero_pd())), none,
                         _mm256_cmp_pd(room, _mm256_setzero_pd(), _CMP_LE_OQ));
    const __m256d l = _mm256_max_pd(_mm256_round_pd(_mm256_sub_pd(centre, half), kCeil), left_end);
    const __m256d r =
        _mm256_min_pd(_mm256_round_pd(_mm256_add_pd(centre, half), kFloor), right_end);
    // The columns [a, b] from the first word's first; 0 <= a <= b < 128 where not empty.
    const __m256i a = _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(_mm256_sub_pd(l, base)));
    const __m256i b = _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(_mm256_sub_pd(r, base)));
    // Shifts by 64 or more (negative counts among them) give 0.
    const __m256i low = _mm256_andnot_si256(_mm256_sllv_epi64(ones, _mm256_add_epi64(b, one)),
                                            _mm256_sllv_epi64(ones, a));
    const __m256i high =
        _mm256_andnot_si256(_mm256_srlv_epi64(ones, _mm256_sub_epi64(bits, a)),
                            _mm256_srlv_epi64(ones, _mm256_sub_epi64(last_bit, b)));
    const __m256i empty = _mm256_cmpgt_epi64(a, b);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lows), _mm256_andnot_si256(empty, low));
    _mm256_store_si256(reinterpret_cast<__m256i*>(highs), _mm256_andnot_si256(empty, high));
  }
}

// Tests and covers the rows [y0, y1] of a disc from their bits (NarrowRowBits), row the
// first row's word of the disc's first column; returns the first row that holds a reached
// pixel not yet covered, -1 where none does, with the last in last. The covered circle is
// covered whether the disc shows or not: where it does not, its reach, which holds the
// circle, is covered already.
FIELDLINES_AVX2 inline int32_t CoverNarrow(const uint64_t* lows, const uint64_t* highs, int32_t y0,
                                           int32_t y1, uint64_t* row, size_t words, int32_t& last) {
  int32_t first = -1;
  last = -1;
  for (int32_t y = y0; y <= y1; ++y, row += words, lows += 2, highs += 2) {
    const uint64_t w0 = row[0], w1 = row[1];
    const bool open = (((w0 & lows[0]) ^ lows[0]) | ((w1 & highs[0]) ^ highs[0])) != 0;
    first = first < 0 && open ? y : first;
    last = open ? y : last;
    row[0] = w0 | lows[1];
    row[1] = w1 | highs[1];
  }
  return first;
}

}  // namespace

template <typename Variant>
FIELDLINES_AVX2 void FindShownDiscsAvx2(const Image& v, RenderBands& bands, int32_t band) {
  const double last_x = v.w - 1, last_y = v.h - 1;
  const int32_t by0 = band * bands.rows, by1 = std::min(by0 + bands.rows, v.h) - 1;
  const size_t words = CoverWords(v.w);
  std::vector<uint64_t>& covered = bands.covered[size_t(band)];
  covered.assign(words * size_t(by1 - by0 + 1), 0);
  // The list is filled on this thread's stack: the bands' lists lie side by side, and the
  // ends of lists that other threads fill would share cache lines with its own.
  std::vector<BandDisc> shown;
  shown.swap(bands.shown[size_t(band)]);
  shown.clear();
  // The discs of a batch are made first and walked after, so that their arithmetic overlaps.
  constexpr size_t kBatch = 32;
  Disc discs[kBatch];
  DiscSquare squares[kBatch];
  const BinnedDisc* binned[kBatch];
  alignas(32) uint64_t lows[2 * kNarrowRows], highs[2 * kNarrowRows];
  for (size_t chunk = bands.chunks; chunk-- > 0;) {
    const std::vector<BinnedDisc>& list = bands.discs[chunk * size_t(bands.count) + size_t(band)];
    for (size_t end = list.size(); end > 0;) {
      const size_t begin = end > kBatch ? end - kBatch : 0;
      size_t count = 0;
      for (size_t i = end; i-- > begin;) {
        binned[count] = &list[i];
        count += MakeWalkedDisc(list[i], last_x, last_y, discs[count], squares[count]);
      }
      for (size_t k = 0; k < count; ++k) {
        const DiscSquare& sq = squares[k];
        int32_t y0 = std::max(sq.iy0, by0), y1 = std::min(sq.iy1, by1);
        int32_t first, last;
        // The rows whose square's span holds a pixel not yet covered, without square roots:
        // the disc shows on none of the others, and covers nothing there that is not
        // covered already.
        const uint64_t* row = covered.data() + size_t(y0 - by0) * words;
        first = -1;
        last = -1;
        const bool narrow = sq.ix1 - sq.ix0 < 64;
        if (narrow) {
          const ShortSpan span = ShortSpanOf(sq.ix0, sq.ix1);
          for (int32_t y = y0; y <= y1; ++y, row += words) {
            const bool open = ShortSpanUncovered(row, span);
            first = first < 0 && open ? y : first;
            last = open ? y : last;
          }
        } else {
          for (int32_t y = y0; y <= y1; ++y, row += words) {
            const bool open = !AllCovered(row, sq.ix0, sq.ix1);
            first = first < 0 && open ? y : first;
            last = open ? y : last;
          }
        }
        if (first < 0) continue;
        y0 = first;
        y1 = last;
        if (narrow && y1 - y0 < kNarrowRows) {
          NarrowRowBits(discs[k], sq, y0, y1, lows, highs);
          uint64_t* at = covered.data() + size_t(y0 - by0) * words + (size_t(sq.ix0) >> 6);
          first = CoverNarrow(lows, highs, y0, y1, at, words, last);
          if (first >= 0) shown.push_back({*binned[k], first, last});
          continue;
        }
        if (WalkDisc(discs[k], sq, y0, y1, covered.data(), by0, words, first, last))
          shown.push_back({*binned[k], first, last});
      }
      end = begin;
    }
  }
  bands.shown[size_t(band)].swap(shown);
}

#define FIELDLINES_DISC_COVER_AVX2(Variant) \
  template void FindShownDiscsAvx2<Variant>(const Image&, RenderBands&, int32_t);
FIELDLINES_DISC_COVER_AVX2(DiscBlueGreen)
FIELDLINES_DISC_COVER_AVX2(DiscRed)
FIELDLINES_DISC_COVER_AVX2(DiscAllThree)
FIELDLINES_DISC_COVER_AVX2(DiscCopyWhole)
