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

// A point of a frame drawn on several threads that lands on a pixel: what the band that
// holds the pixel's row needs to draw it.
struct BandPixel {
  double distSq;   // the point's DistSq
  uint32_t index;  // the pixel's index (its depth cell's too): y x stride + x
  RGBQUAD colour;
};

// A point of a frame drawn on several threads whose disc reaches the view, as projected
// once: what a band that the disc's rows reach needs to draw it.
struct BinnedDisc {
  double cx, cy;  // the centre, pixels
  double r;       // the radius, pixels
  RGBQUAD colour;
};

// A disc of a frame drawn on several threads that shows on some pixel of a band, once the
// discs drawn after it in that band have covered what they cover, and the rows of the band
// it is drawn on.
struct BandDisc {
  BinnedDisc disc;
  int32_t y0, y1;  // the rows drawn, within the band's
};

// The buffers of frames drawn on several threads, kept and reused from frame to frame. The
// view is cut into bands of whole rows; the points are split into chunks of consecutive
// points, and each chunk puts, for each band its point draws in, the point (its disc as
// projected for the disc variants, its pixel for the single-pixel ones) into that band's list of
// the chunk, in list order. Each band then draws the lists of every chunk, in chunk order: its
// pixels see the points in list order, as on one thread. A disc whose every pixel a disc
// after it in the band covers at full coverage (which writes the colour whatever was
// there) is left out: it would change no byte of the frame.
struct RenderBands {
  int32_t count = 0;  // bands of the current layout
  int32_t rows = 0;   // rows of each band; the last may have fewer
  int32_t height = 0;
  size_t chunks = 0;                              // chunks of the last frame
  std::vector<int32_t> bandOfRow;                 // height entries
  std::vector<std::vector<BinnedDisc>> discs;     // [chunk x count + band]
  std::vector<std::vector<BandPixel>> pixels;     // [chunk x count + band]
  std::vector<std::vector<BandDisc>> shown;       // per band: the discs it draws, last first
  std::vector<std::vector<uint64_t>> covered;     // per band: a bit per pixel, covered so far
  std::vector<size_t> load;                       // per band: the discs of its lists
  std::vector<size_t> order;                      // the bands, the most discs first
  std::vector<std::vector<int64_t>> depthWrites;  // per band: the depth cells it wrote
  int32_t depthCount = 0;  // the layout depthWrites was written under: count and rows
  int32_t depthRows = 0;
};

// State the renderer keeps from call to call, owned by the caller (one per viewer).
struct RenderState {
  // The threads a frame is drawn on, the caller's included. 1, the default, draws on the
  // calling thread alone; more draw bands of rows on the worker pool's threads
  // (scene/worker_pool.h), which gives the same bytes.
  int Threads = 1;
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
  // Frames on more than one thread only: their bins, and the depth cells each band wrote.
  RenderBands Bands;
};

// Draws points into view as seen through Camera. ClearFirst zero-fills the whole view first;
// an empty view (no pixels, or a side of 0) is left alone. DrawRed and DrawBlueGreen switch the
// channels for DiscStereo; every other variant writes blue, green and red always. An
// empty point list only clears (when asked). On one thread (state.Threads 1) it allocates
// nothing once state has its size and has drawn a point list at least as long; on more, the
// bins grow to the frame's needs and are kept.
void RenderPoints(RendererKind kind, const Image& view, const PointArray& points,
                  const ViewCamera& Camera, RenderState& state, bool ClearFirst,
                  bool DrawRed = true, bool DrawBlueGreen = true);
