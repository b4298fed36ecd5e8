#pragma once
// The walk over the discs that both disc kernels share: each point's disc and its bounding
// square clipped to the view, and the estimates that split a disc's rows into rims and
// interior.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/detail/render_math.h"
#include "raster/detail/render_spans.h"
#include "raster/renderer.h"

// Discs at least this wide walk each row's span; smaller ones shade their whole square.
inline constexpr double kSpanRadius = 3;

// A band this wide (pixels) on either side of each estimated rim edge is shaded pixel by
// pixel. The edges are estimated in real arithmetic: the computed coverage of a pixel
// differs from its real value by less than 1e-10 (every pixel of a drawn disc lies within
// r + 1 <= 10 001 pixels of the centre), and a pixel 0.01 beyond an edge lies at least
// 5e-9 beyond the circle of radius r + 0.5 or inside the one of radius r - 0.5. So
// outside the outer band the computed coverage is exactly 0, inside the inner band it is
// at least 1, and only the band between needs its own coverage.
inline constexpr double kEdgeBand = 0.01;

// The disc of one point and its bounding square clipped to the view, in pixel indices;
// false when the point draws nothing.
struct DiscSquare {
  int32_t iy0, iy1, ix0, ix1;
};

// The centre and radius of a point's disc, in pixels; false when the point is behind the
// eye or its centre is not finite.
[[gnu::always_inline]] inline bool ProjectDiscCentre(const TracePoint& point, const ViewCamera& cam,
                                                     int32_t cw, int32_t ch, double& cx, double& cy,
                                                     double& r) {
  double ScreenX, ScreenY, Depth;
  if (!ProjectDisc(cam, point.Position, ScreenX, ScreenY, Depth)) return false;
  cx = cw + ScreenX;
  cy = ch - ScreenY;
  // A centre at infinity or not a number puts no disc on the view.
  if (!std::isfinite(cx) || !std::isfinite(cy)) return false;
  r = 10 / Depth;  // pixels
  return true;
}

// The peak coverage of a disc of radius r: its area in pixels, at most 1.
[[gnu::always_inline]] inline double PeakCoverage(double r) {
  const double a = 3.14 * r * r;
  return a > 1 ? 1 : a;
}

// The bounding square of the disc of centre (cx, cy) and radius r, clipped to the view in
// floating point; false when it holds no pixel of the view.
[[gnu::always_inline]] inline bool SquareOf(double cx, double cy, double r, double last_x,
                                            double last_y, DiscSquare& square) {
  const double y0 = MaxFast(0.0, FloorFast(cy + 0.5 - r));
  const double y1 = MinFast(CeilFast(cy - 0.5 + r), last_y);
  const double x0 = MaxFast(FloorFast(cx + 0.5 - r), 0.0);
  const double x1 = MinFast(CeilFast(cx - 0.5 + r), last_x);
  if (!(y0 <= y1) || !(x0 <= x1)) return false;
  square = {int32_t(y0), int32_t(y1), int32_t(x0), int32_t(x1)};
  return true;
}

// The disc of centre (cx, cy) and radius r in the colour, and its bounding square clipped to
// the view; false when it draws nothing.
template <typename Variant>
[[gnu::always_inline]] inline bool MakeDiscAt(double cx, double cy, double r, RGBQUAD colour,
                                              double last_x, double last_y, Disc& disc,
                                              DiscSquare& square) {
  constexpr uint32_t kBlueGreenBits = 0x0000FFFF, kRedBits = 0x00FF0000;
  constexpr uint32_t kWritten = Variant::kCopyWhole ? 0xFFFFFFFF
                                                    : (Variant::kBlueGreen ? kBlueGreenBits : 0) |
                                                          (Variant::kRed ? kRedBits : 0);
  disc.cx = cx;
  disc.cy = cy;
  disc.r = r;
  disc.a = PeakCoverage(disc.r);
  if (disc.a < 0.001) return false;
  disc.outer2 = (disc.r + 0.5) * (disc.r + 0.5);
  disc.inner2 = disc.r > 0.5 ? (disc.r - 0.5) * (disc.r - 0.5) : 0;
  disc.colour = colour;
  disc.blue = colour.rgbBlue;
  disc.green = colour.rgbGreen;
  disc.red = colour.rgbRed;
  uint32_t word;
  std::memcpy(&word, &colour, 4);
  disc.keep = ~kWritten;
  disc.set = word & kWritten;

  return SquareOf(disc.cx, disc.cy, disc.r, last_x, last_y, square);
}

template <typename Variant>
[[gnu::always_inline]] inline bool MakeDisc(const TracePoint& point, const ViewCamera& cam,
                                            int32_t cw, int32_t ch, double last_x, double last_y,
                                            Disc& disc, DiscSquare& square) {
  double cx, cy, r;
  return ProjectDiscCentre(point, cam, cw, ch, cx, cy, r) &&
         MakeDiscAt<Variant>(cx, cy, r, point.Colour, last_x, last_y, disc, square);
}

// MakeDisc of a disc the bins hold.
template <typename Variant>
[[gnu::always_inline]] inline bool MakeDisc(const BinnedDisc& binned, double last_x, double last_y,
                                            Disc& disc, DiscSquare& square) {
  return MakeDiscAt<Variant>(binned.cx, binned.cy, binned.r, binned.colour, last_x, last_y, disc,
                             square);
}

// Discs smaller than kSpanRadius, and those of less than full peak coverage, shade their
// whole square.
inline bool ShadesSquare(const Disc& disc) { return disc.r < kSpanRadius || disc.a < 1; }
