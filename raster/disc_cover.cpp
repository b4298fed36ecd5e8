// The discs of a band that show: the band's lists walked from the last disc to the first,
// with a bit per pixel of the band for the pixels that the discs walked so far cover at full
// coverage. A pixel of full coverage gets the disc's colour in the channels the variant
// writes, whatever was there, and the other channels no disc of the pass writes; so a disc
// all of whose pixels are covered by discs after it changes no byte of the frame. The rows
// of a disc that shows are narrowed to those from its first to its last uncovered row.
// Both tests keep a margin (raster/detail/cover_bits.h).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/detail/cover_bits.h"
#include "raster/detail/disc_walk.h"
#include "raster/detail/render_math.h"
#include "raster/detail/render_passes.h"

namespace {

// The columns [l, r] within half-width h of the centre cx, clipped to [x0, x1]; false when
// none is.
bool Columns(double cx, double h, int32_t x0, int32_t x1, int32_t& l, int32_t& r) {
  const double left = MaxFast(CeilFast(cx - h), double(x0));
  const double right = MinFast(FloorFast(cx + h), double(x1));
  if (!(left <= right)) return false;
  l = int32_t(left);
  r = int32_t(right);
  return true;
}

}  // namespace

template <typename Variant>
void FindShownDiscs(const Image& v, RenderBands& bands, int32_t band) {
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
  for (size_t chunk = bands.chunks; chunk-- > 0;) {
    const std::vector<BinnedDisc>& list = bands.discs[chunk * size_t(bands.count) + size_t(band)];
    for (size_t k = list.size(); k-- > 0;) {
      Disc disc;
      DiscSquare sq;
      if (!MakeDisc<Variant>(list[k], last_x, last_y, disc, sq)) continue;
      const double reach = disc.r + 0.5 + kCoverMargin, reach2 = reach * reach;
      // Only a disc of peak coverage 1 covers.
      const double inner = disc.a >= 1 ? disc.r - 0.5 - kCoverMargin : 0;
      const double inner2 = inner > 0 ? inner * inner : 0;
      const int32_t y0 = std::max(sq.iy0, by0), y1 = std::min(sq.iy1, by1);
      int32_t first = -1, last = -1;
      for (int32_t y = y0; y <= y1; ++y) {
        const double dy = y - disc.cy, dy2 = dy * dy;
        uint64_t* row = covered.data() + size_t(y - by0) * words;
        int32_t l, r;
        if (reach2 - dy2 >= 0 && Columns(disc.cx, std::sqrt(reach2 - dy2), sq.ix0, sq.ix1, l, r) &&
            !AllCovered(row, l, r)) {
          if (first < 0) first = y;
          last = y;
        }
        if (inner2 - dy2 > 0 && Columns(disc.cx, std::sqrt(inner2 - dy2), sq.ix0, sq.ix1, l, r))
          Cover(row, l, r);
      }
      if (first >= 0) shown.push_back({list[k], first, last});
    }
  }
  bands.shown[size_t(band)].swap(shown);
}

#define FIELDLINES_DISC_COVER(Variant) \
  template void FindShownDiscs<Variant>(const Image&, RenderBands&, int32_t);
FIELDLINES_DISC_COVER(DiscBlueGreen)
FIELDLINES_DISC_COVER(DiscRed)
FIELDLINES_DISC_COVER(DiscAllThree)
FIELDLINES_DISC_COVER(DiscCopyWhole)
