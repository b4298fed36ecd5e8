#include "raster/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Which channels a disc variant writes, and what it does at full and zero coverage.
struct DiscStereoBlueGreen { static constexpr bool kRed = false, kBlueGreen = true, kSpecial = true, kCopyWhole = false; };
struct DiscStereoRed { static constexpr bool kRed = true, kBlueGreen = false, kSpecial = true, kCopyWhole = false; };
struct DiscStereoBoth { static constexpr bool kRed = true, kBlueGreen = true, kSpecial = true, kCopyWhole = false; };
struct DiscCopyOpaque { static constexpr bool kRed = true, kBlueGreen = true, kSpecial = true, kCopyWhole = true; };
struct DiscBlendAll { static constexpr bool kRed = true, kBlueGreen = true, kSpecial = false, kCopyWhole = false; };

inline uint8_t Blend(uint8_t old, uint8_t colour, double c) {
  return uint8_t(std::nearbyint(old * (1 - c) + colour * c));
}

struct ViewSize {
  RGBQUAD* pixels = nullptr;
  int32_t w = 0;
  int32_t h = 0;
};

ViewSize SizeOf(const PixelView& view) {
  if (view.Descriptor == nullptr) return {};  // an unmapped view has no pixels
  return {view.Elements(), view.UBound(1) + 1, view.UBound(2) + 1};
}

template <typename Variant>
void DrawDiscs(const ViewSize& v, const PointArray& points, const ViewCamera& cam) {
  const int32_t cw = v.w / 2;
  const int32_t ch = v.h / 2;
  const double last_x = v.w - 1;
  const double last_y = v.h - 1;
  for (const TracePoint& point : points) {
    ProjectedPoint pp;
    if (!ProjectPoint(cam, point.Position, pp)) continue;
    const double cx = cw + pp.ScreenX;
    const double cy = ch - pp.ScreenY;
    // A centre at infinity or not a number puts no disc on the view.
    if (!std::isfinite(cx) || !std::isfinite(cy)) continue;
    const double r = 10 / pp.Depth;  // pixels
    double a = 3.14 * r * r;         // peak coverage: the disc's area in pixels, at most 1
    if (a > 1) a = 1;
    if (a < 0.001) continue;
    const uint8_t blue = point.Colour.rgbBlue;
    const uint8_t green = point.Colour.rgbGreen;
    const uint8_t red = point.Colour.rgbRed;

    // The bounding square, clipped to the view in floating point.
    const double y0 = std::max(0.0, std::floor(cy + 0.5 - r));
    const double y1 = std::min(std::ceil(cy - 0.5 + r), last_y);
    const double x0 = std::max(std::floor(cx + 0.5 - r), 0.0);
    const double x1 = std::min(std::ceil(cx - 0.5 + r), last_x);
    if (!(y0 <= y1) || !(x0 <= x1)) continue;
    const int32_t iy0 = int32_t(y0), iy1 = int32_t(y1);
    const int32_t ix0 = int32_t(x0), ix1 = int32_t(x1);

    for (int32_t y = iy0; y <= iy1; ++y) {
      RGBQUAD* row = v.pixels + int64_t(y) * v.w;
      for (int32_t x = ix0; x <= ix1; ++x) {
        const double dx = x - cx;
        const double dy = y - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        double c = r - d + 0.5;
        if (c < 0) c = 0;
        if (c > a) c = a;
        RGBQUAD& px = row[x];
        if constexpr (Variant::kSpecial) {
          if (c == 1.0) {
            if constexpr (Variant::kCopyWhole) {
              px = point.Colour;
            } else {
              if constexpr (Variant::kBlueGreen) {
                px.rgbBlue = blue;
                px.rgbGreen = green;
              }
              if constexpr (Variant::kRed) px.rgbRed = red;
            }
            continue;
          }
          if (c == 0) continue;
        }
        if constexpr (Variant::kBlueGreen) {
          px.rgbBlue = Blend(px.rgbBlue, blue, c);
          px.rgbGreen = Blend(px.rgbGreen, green, c);
        }
        if constexpr (Variant::kRed) px.rgbRed = Blend(px.rgbRed, red, c);
      }
    }
  }
}

template <bool kDepth>
void DrawPixels(const ViewSize& v, const PointArray& points, const ViewCamera& cam,
                float* depth) {
  const int32_t cw = v.w / 2;
  const int32_t ch = v.h / 2;
  for (const TracePoint& point : points) {
    ProjectedPoint3 pp;
    if (!ProjectPoint(cam, point.Position, pp)) continue;
    // Rounded and tested against the view in floating point.
    const double fx = std::nearbyint(cw + pp.ScreenX);
    const double fy = std::nearbyint(ch - pp.ScreenY);
    if (!(fx >= 0 && fy >= 0 && fx < v.w && fy < v.h)) continue;
    const int64_t index = int64_t(fy) * v.w + int64_t(fx);
    if constexpr (kDepth) {
      const float cell = depth[index];
      if (cell != 0 && !(pp.DistSq < cell)) continue;
    }
    const double f = 1 / (pp.DistSq + 1);
    RGBQUAD& px = v.pixels[index];
    px.rgbBlue = uint8_t(std::nearbyint(point.Colour.rgbBlue * f));
    px.rgbGreen = uint8_t(std::nearbyint(point.Colour.rgbGreen * f));
    px.rgbRed = uint8_t(std::nearbyint(point.Colour.rgbRed * f));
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
      if (DrawRed && DrawBlueGreen) DrawDiscs<DiscStereoBoth>(v, points, cam);
      else if (DrawRed) DrawDiscs<DiscStereoRed>(v, points, cam);
      else if (DrawBlueGreen) DrawDiscs<DiscStereoBlueGreen>(v, points, cam);
      return;
    case RendererKind::DiscCopyOpaque:
      DrawDiscs<DiscCopyOpaque>(v, points, cam);
      return;
    case RendererKind::DiscBlendAll:
      DrawDiscs<DiscBlendAll>(v, points, cam);
      return;
    case RendererKind::PixelDepth:
      DrawPixels<true>(v, points, cam, PrepareDepthBuffer(state, v));
      return;
    case RendererKind::Pixel:
      DrawPixels<false>(v, points, cam, nullptr);
      return;
  }
}
