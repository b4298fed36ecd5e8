// The single-pixel variants: one pixel per point darkened by 1 / (DistSq + 1), and the
// depth buffer through which PixelDepth keeps the nearest point of each pixel.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/detail/render_math.h"
#include "raster/detail/render_passes.h"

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

template void DrawPixels<true>(const ViewSize&, const PointArray&, const ViewCamera&, RenderState*);
template void DrawPixels<false>(const ViewSize&, const PointArray&, const ViewCamera&,
                                RenderState*);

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
