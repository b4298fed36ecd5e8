#include "raster/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/render_math.h"

namespace {

// What a disc pass writes. Blending with coverage 1 gives the colour exactly and with
// coverage 0 the old value, so every variant can write full coverage as a plain store and
// skip zero coverage; they differ only in the channels written and in the fourth byte of
// an opaque pixel, which DiscCopyOpaque copies from the point.
struct DiscBlueGreen { static constexpr bool kRed = false, kBlueGreen = true, kCopyWhole = false; };
struct DiscRed { static constexpr bool kRed = true, kBlueGreen = false, kCopyWhole = false; };
struct DiscAllThree { static constexpr bool kRed = true, kBlueGreen = true, kCopyWhole = false; };
struct DiscCopyWhole { static constexpr bool kRed = true, kBlueGreen = true, kCopyWhole = true; };

struct ViewSize {
  RGBQUAD* pixels = nullptr;
  int32_t w = 0;
  int32_t h = 0;
};

ViewSize SizeOf(const PixelView& view) {
  if (view.Descriptor == nullptr) return {};  // an unmapped view has no pixels
  return {view.Elements(), view.UBound(1) + 1, view.UBound(2) + 1};
}

// One disc, from projection to pixels.
struct Disc {
  double cx, cy;  // centre, pixels (not rounded)
  double r;       // radius, pixels
  double a;       // peak coverage, at most 1
  double outer2;  // (r + 0.5)^2 and (r - 0.5)^2: the rim's circles, for estimates only
  double inner2;
  double blue, green, red;  // the colour bytes
  RGBQUAD colour;
  uint32_t keep;  // bits of an opaque pixel that stay
  uint32_t set;   // bits an opaque pixel gets
};

// Coverage of the pixel at column x of a row whose (y - cy)^2 is dy2, before the clamp to
// 0 and a: c = r - d + 0.5. It is never -0 (r - d = -0.5 gives +0) and never NaN.
inline double RawCoverage(double cx, double r, double x, double dy2) {
  const double dx = x - cx;
  return r - SqrtExact(dx * dx + dy2) + 0.5;
}

// Pixels x0 to x1 of one row, each with its own coverage. Every pixel is blended without
// a branch: coverage 1 gives the colour and coverage 0 the old value exactly, as the
// plain writes and skips of the variants do.
template <typename Variant>
inline void ShadeSpan(const Disc& disc, RGBQUAD* row, int32_t x0, int32_t x1, double dy2) {
  // Locals: the pixel writes could otherwise alias the record.
  const double cx = disc.cx, r = disc.r, a = disc.a;
  const double blue = disc.blue, green = disc.green, red = disc.red;
  const uint8_t alpha = disc.colour.rgbAlpha;
  double column = x0;  // x as a double, counted exactly
  for (int32_t x = x0; x <= x1; ++x, column += 1) {
    const double c = ClampCoverage(RawCoverage(cx, r, column, dy2), a);
    const double rest = 1 - c;
    RGBQUAD px = row[x];
    if constexpr (Variant::kBlueGreen) {
      px.rgbBlue = uint8_t(RoundToInt(px.rgbBlue * rest + blue * c));
      px.rgbGreen = uint8_t(RoundToInt(px.rgbGreen * rest + green * c));
    }
    if constexpr (Variant::kRed) px.rgbRed = uint8_t(RoundToInt(px.rgbRed * rest + red * c));
    if constexpr (Variant::kCopyWhole) px.rgbAlpha = c == 1.0 ? alpha : px.rgbAlpha;
    row[x] = px;
  }
}

// Pixels x0 to x1 of one row at full coverage.
inline void FillSpan(const Disc& disc, RGBQUAD* row, int32_t x0, int32_t x1) {
  PixelWord* words = reinterpret_cast<PixelWord*>(row);
  const uint32_t keep = disc.keep, set = disc.set;
  for (int32_t x = x0; x <= x1; ++x) words[x] = (words[x] & keep) | set;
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

// One row of a disc of full peak coverage: the interior is exactly the colour, only the
// rim needs coverage arithmetic.
template <typename Variant>
inline void DrawDiscRow(const Disc& disc, RGBQUAD* row, int32_t ix0, int32_t ix1, double dy) {
  const double dy2 = dy * dy;
  const double outer_half = SqrtExact(MaxFast(disc.outer2 - dy2, 0));
  const double inner_half = SqrtExact(MaxFast(disc.inner2 - dy2, 0));
  // Columns outside [L, R] have zero coverage, columns in [IL, IR] full coverage; an
  // inner half-width of 0 leaves [IL, IR] empty.
  const double first = ix0, last = ix1;
  const int32_t L = int32_t(MaxFast(CeilFast(disc.cx - outer_half - kEdgeBand), first));
  const int32_t R = int32_t(MinFast(FloorFast(disc.cx + outer_half + kEdgeBand), last));
  const int32_t IL = int32_t(MaxFast(CeilFast(disc.cx - inner_half + kEdgeBand), first));
  const int32_t IR = int32_t(MinFast(FloorFast(disc.cx + inner_half - kEdgeBand), last));
  if (L > R) return;
  if (IL > IR) {
    ShadeSpan<Variant>(disc, row, L, R, dy2);
    return;
  }
  ShadeSpan<Variant>(disc, row, L, IL - 1, dy2);
  FillSpan(disc, row, IL, IR);
  ShadeSpan<Variant>(disc, row, IR + 1, R, dy2);
}

template <typename Variant>
void DrawDiscs(const ViewSize& v, const PointArray& points, const ViewCamera& cam) {
  const int32_t cw = v.w / 2;
  const int32_t ch = v.h / 2;
  const double last_x = v.w - 1;
  const double last_y = v.h - 1;
  constexpr uint32_t kBlueGreenBits = 0x0000FFFF, kRedBits = 0x00FF0000;
  constexpr uint32_t kWritten =
      Variant::kCopyWhole ? 0xFFFFFFFF
                          : (Variant::kBlueGreen ? kBlueGreenBits : 0) | (Variant::kRed ? kRedBits : 0);
  for (const TracePoint& point : points) {
    double ScreenX, ScreenY, Depth;
    if (!ProjectDisc(cam, point.Position, ScreenX, ScreenY, Depth)) continue;
    Disc disc;
    disc.cx = cw + ScreenX;
    disc.cy = ch - ScreenY;
    // A centre at infinity or not a number puts no disc on the view.
    if (!std::isfinite(disc.cx) || !std::isfinite(disc.cy)) continue;
    disc.r = 10 / Depth;           // pixels
    disc.a = 3.14 * disc.r * disc.r;  // peak coverage: the disc's area in pixels, at most 1
    if (disc.a > 1) disc.a = 1;
    if (disc.a < 0.001) continue;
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
    if (!(y0 <= y1) || !(x0 <= x1)) continue;
    const int32_t iy0 = int32_t(y0), iy1 = int32_t(y1);
    const int32_t ix0 = int32_t(x0), ix1 = int32_t(x1);

    if (disc.r < kSpanRadius || disc.a < 1) {
      for (int32_t y = iy0; y <= iy1; ++y) {
        const double dy = y - disc.cy;
        ShadeSpan<Variant>(disc, v.pixels + int64_t(y) * v.w, ix0, ix1, dy * dy);
      }
      continue;
    }
    for (int32_t y = iy0; y <= iy1; ++y)
      DrawDiscRow<Variant>(disc, v.pixels + int64_t(y) * v.w, ix0, ix1, y - disc.cy);
  }
}

template <bool kDepth>
void DrawPixels(const ViewSize& v, const PointArray& points, const ViewCamera& cam,
                float* depth) {
  const int32_t cw = v.w / 2;
  const int32_t ch = v.h / 2;
  const double w = v.w, h = v.h;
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
    if constexpr (kDepth) depth[index] = float(pp.DistSq);
  }
}

// Zeroes the depth buffer, making it anew when the view's size changed.
float* PrepareDepthBuffer(RenderState& state, const ViewSize& v) {
  const size_t cells = size_t(v.w) * size_t(v.h);
  if (state.DepthW != v.w || state.DepthH != v.h || state.DepthBuffer.size() != cells) {
    state.DepthBuffer.assign(cells, 0.0f);
    state.DepthW = v.w;
    state.DepthH = v.h;
  } else {
    std::fill(state.DepthBuffer.begin(), state.DepthBuffer.end(), 0.0f);
  }
  return state.DepthBuffer.data();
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
      if (DrawRed && DrawBlueGreen) DrawDiscs<DiscAllThree>(v, points, cam);
      else if (DrawRed) DrawDiscs<DiscRed>(v, points, cam);
      else if (DrawBlueGreen) DrawDiscs<DiscBlueGreen>(v, points, cam);
      return;
    case RendererKind::DiscCopyOpaque:
      DrawDiscs<DiscCopyWhole>(v, points, cam);
      return;
    case RendererKind::DiscBlendAll:
      DrawDiscs<DiscAllThree>(v, points, cam);
      return;
    case RendererKind::PixelDepth:
      DrawPixels<true>(v, points, cam, PrepareDepthBuffer(state, v));
      return;
    case RendererKind::Pixel:
      DrawPixels<false>(v, points, cam, nullptr);
      return;
  }
}
