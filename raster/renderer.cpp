#include "raster/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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
    DrawDiscRows<Variant>(disc, v.pixels, v.w, iy0, iy1, ix0, ix1);
  }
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
      DrawPixels<true>(v, points, cam, PrepareDepthBuffer(state, v, points.size()));
      return;
    case RendererKind::Pixel:
      DrawPixels<false>(v, points, cam, nullptr);
      return;
  }
}
