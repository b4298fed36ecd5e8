#pragma once
// The point-cloud renderer: draws the scene's traced points into an image through a camera,
// in one of the variants of RendererKind.
//
// Disc variants draw each point as an anti-aliased disc of radius 10 / Depth pixels
// blended over what is there, in list order, without a depth test. Single-pixel variants
// set one pixel per point, darkened by 1 / (DistSq + 1); PixelDepth keeps the nearest
// point of each pixel through a depth buffer.
//
// Points whose projection or disc lies partly or wholly off the view are clipped, however
// far outside, infinite or not a number: bounds are clipped in floating point before any
// conversion to integer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/image.h"
#include "raster/renderer_kind.h"

// State the renderer keeps from call to call, owned by the caller (one per viewer).
struct RenderState {
  // PixelDepth only: DistSq of the point drawn at each pixel in single precision, 0 = none
  // in this frame; DepthW x DepthH, first index varies fastest. Re-made when the view's
  // size changes, cleared on every call.
  std::vector<float> DepthBuffer;
  int32_t DepthW = 0;
  int32_t DepthH = 0;
  // The cells of DepthBuffer that the last frame wrote, in writing order: the first
  // DepthWriteCount of DepthWrites. The next frame zeroes only these instead of the whole
  // buffer, which gives the same zeros. Only the renderer writes DepthBuffer.
  std::vector<int64_t> DepthWrites;
  size_t DepthWriteCount = 0;
};

// Draws points into view as seen through Camera. ClearFirst zero-fills the whole view first;
// an empty view (no pixels, or a side of 0) is left alone. DrawRed and DrawBlueGreen switch the
// channels for DiscStereo; every other variant writes blue, green and red always. An
// empty point list only clears (when asked). Allocates nothing once state has its size and
// has drawn a point list at least as long.
void RenderPoints(RendererKind kind, const Image& view, const PointArray& points,
                  const ViewCamera& Camera, RenderState& state, bool ClearFirst,
                  bool DrawRed = true, bool DrawBlueGreen = true);
