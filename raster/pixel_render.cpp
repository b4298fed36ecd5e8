// The single-pixel variants: one pixel per point darkened by 1 / (DistSq + 1), and the
// depth buffer through which PixelDepth keeps the nearest point of each pixel.
//
// Points are drawn in batches of kBatch, in two loops. The first projects the batch and
// keeps, for each point that lands, its pixel, DistSq and colour; the second tests depth
// and shades. In one loop the depth test's branch waited for the projection's divisions,
// and each wrong guess of it (from afar, where runs of points share a pixel and the
// nearest changes often) threw that work away; in the second loop its inputs are at hand.
// The first loop also asks for the cache lines of the pixels (and depth cells) the second
// will read and write. Without the depth buffer a point replaces the entry of the point
// before it when both land on one pixel: its three bytes would overwrite all three of the
// earlier point's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/detail/render_math.h"
#include "raster/detail/render_passes.h"

namespace {

constexpr size_t kBatch = 256;

// The points of a batch that land: their pixels, DistSq and colours, in arrays of their
// own (an entry written as one record and read back as one would wait on the store).
struct Landed {
  int64_t index[kBatch];
  double distSq[kBatch];
  RGBQUAD colour[kBatch];
};

// The point's three colour bytes darkened by f; the fourth byte stays.
inline void Shade(RGBQUAD& px, const RGBQUAD colour, double f) {
  px.rgbBlue = uint8_t(RoundToInt(colour.rgbBlue * f));
  px.rgbGreen = uint8_t(RoundToInt(colour.rgbGreen * f));
  px.rgbRed = uint8_t(RoundToInt(colour.rgbRed * f));
}

}  // namespace

template <bool kDepth>
void DrawPixels(const Image& v, const PointArray& points, const ViewCamera& Camera,
                RenderState* state) {
  // A copy of the camera, which the byte stores below cannot alias: its fields stay in
  // registers.
  const ViewCamera cam = Camera;
  const int32_t centre_x = v.w / 2, centre_y = v.h / 2;  // whole pixels: integer division
  const double cw = centre_x;
  const double ch = centre_y;
  const double w = v.w, h = v.h;
  RGBQUAD* const pixels = v.pixels;
  float* depth = kDepth ? state->DepthBuffer.data() : nullptr;
  int64_t* written = kDepth ? state->DepthWrites.data() : nullptr;
  size_t count = 0;
  Landed landed;
  const TracePoint* const first = points.data();
  const size_t total = points.size();
  for (size_t from = 0; from < total; from += kBatch) {
    const TracePoint* const end = first + std::min(total, from + kBatch);
    size_t n = 0;
    int64_t last = -1;  // the pixel of the entry before, without the depth buffer
    for (const TracePoint* point = first + from; point != end; ++point) {
      ProjectedPoint3 pp;
      if (!ProjectPixel(cam, point->Position, pp)) continue;
      // Rounded and tested against the view in floating point.
      const double fx = RoundHalfEven(cw + pp.ScreenX);
      const double fy = RoundHalfEven(ch - pp.ScreenY);
      if (!(fx >= 0 && fy >= 0 && fx < w && fy < h)) continue;
      const int64_t index = int64_t(fy) * v.stride + int64_t(fx);
      // The second loop writes there: its cache lines are asked for now, while the rest
      // of the batch is projected.
      __builtin_prefetch(pixels + index, 1);
      if constexpr (kDepth) __builtin_prefetch(depth + index, 1);
      if constexpr (!kDepth) {
        n -= size_t(index == last);
        last = index;
      }
      landed.index[n] = index;
      landed.distSq[n] = pp.DistSq;
      landed.colour[n] = point->Colour;
      ++n;
    }
    for (size_t i = 0; i < n; ++i) {
      const int64_t index = landed.index[i];
      const double distSq = landed.distSq[i];
      if constexpr (kDepth) {
        const float cell = depth[index];
        if (cell != 0 && !(distSq < cell)) continue;
      }
      Shade(pixels[index], landed.colour[i], 1 / (distSq + 1));
      if constexpr (kDepth) {
        depth[index] = float(distSq);
        written[count++] = index;
      }
    }
  }
  if constexpr (kDepth) state->DepthWriteCount = count;
}

template void DrawPixels<true>(const Image&, const PointArray&, const ViewCamera&, RenderState*);
template void DrawPixels<false>(const Image&, const PointArray&, const ViewCamera&, RenderState*);

void BinPixels(const Image& v, const PointArray& points, const ViewCamera& Camera, size_t from,
               size_t to, const int32_t* bandOfRow, std::vector<BandPixel>* lists) {
  // The first loop of DrawPixels, each landing point kept in the list of its row's band.
  const ViewCamera cam = Camera;
  const int32_t centre_x = v.w / 2, centre_y = v.h / 2;  // whole pixels: integer division
  const double cw = centre_x;
  const double ch = centre_y;
  const double w = v.w, h = v.h;
  const TracePoint* const end = points.data() + to;
  for (const TracePoint* point = points.data() + from; point != end; ++point) {
    ProjectedPoint3 pp;
    if (!ProjectPixel(cam, point->Position, pp)) continue;
    const double fx = RoundHalfEven(cw + pp.ScreenX);
    const double fy = RoundHalfEven(ch - pp.ScreenY);
    if (!(fx >= 0 && fy >= 0 && fx < w && fy < h)) continue;
    const int32_t y = int32_t(fy);
    const uint32_t index = uint32_t(int64_t(y) * v.stride + int64_t(fx));
    lists[bandOfRow[y]].push_back({pp.DistSq, index, point->Colour});
  }
}

template <bool kDepth>
void DrawPixelBand(const Image& v, RenderState& state, int32_t band) {
  // The second loop of DrawPixels over the band's lists of every chunk, in chunk order.
  RGBQUAD* const pixels = v.pixels;
  float* const depth = kDepth ? state.DepthBuffer.data() : nullptr;
  RenderBands& bands = state.Bands;
  std::vector<int64_t>* written = kDepth ? &bands.depthWrites[size_t(band)] : nullptr;
  for (size_t chunk = 0; chunk < bands.chunks; ++chunk)
    for (const BandPixel& p : bands.pixels[chunk * size_t(bands.count) + size_t(band)]) {
      if constexpr (kDepth) {
        const float cell = depth[p.index];
        if (cell != 0 && !(p.distSq < cell)) continue;
      }
      Shade(pixels[p.index], p.colour, 1 / (p.distSq + 1));
      if constexpr (kDepth) {
        depth[p.index] = float(p.distSq);
        written->push_back(p.index);
      }
    }
}

template void DrawPixelBand<true>(const Image&, RenderState&, int32_t);
template void DrawPixelBand<false>(const Image&, RenderState&, int32_t);

void ForgetBandDepthWrites(RenderState& state, bool zero) {
  float* depth = state.DepthBuffer.data();
  for (std::vector<int64_t>& list : state.Bands.depthWrites) {
    if (zero)
      for (const int64_t cell : list) depth[cell] = 0;
    list.clear();
  }
}

RenderState* PrepareDepthBuffer(RenderState& state, const Image& v, size_t points) {
  // One cell for each pixel of the image's rows, the gaps between rows included, so that a
  // pixel and its cell have one index.
  const size_t cells = size_t(v.stride) * size_t(v.h);
  std::vector<float>& buffer = state.DepthBuffer;
  if (state.DepthW != v.stride || state.DepthH != v.h || buffer.size() != cells) {
    buffer.assign(cells, 0.0f);
    state.DepthW = v.stride;
    state.DepthH = v.h;
    ForgetBandDepthWrites(state, /*zero=*/false);
  } else {
    float* depth = buffer.data();
    for (size_t i = 0; i < state.DepthWriteCount; ++i) depth[state.DepthWrites[i]] = 0;
    ForgetBandDepthWrites(state, /*zero=*/true);  // a frame on several threads wrote these
  }
  state.DepthWriteCount = 0;
  if (state.DepthWrites.size() < points) state.DepthWrites.resize(points);
  return &state;
}
