#pragma once
// The passes RenderPoints chooses among, each in a file of its own: the disc variants on
// the two-lane SSE2 kernel (disc_render.cpp) or the four-lane AVX2 one
// (disc_render_avx2.cpp), and the single-pixel variants with or without the depth buffer
// (pixel_render.cpp). Each file instantiates its pass for the variants RenderPoints draws.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/detail/render_spans.h"
#include "raster/image.h"
#include "raster/renderer.h"
#include "raster/renderer_kind.h"

// The target of every routine of the AVX2 kernel, declarations included. Each routine
// carries it itself, so that no AVX instruction reaches code that runs on any x86-64.
#define FIELDLINES_AVX2 __attribute__((target("avx2")))

// The discs of points, in list order, for Variant (DiscBlueGreen, DiscRed, DiscAllThree or
// DiscCopyWhole).
template <typename Variant>
void DrawDiscs(const Image& v, const PointArray& points, const ViewCamera& cam);

// DrawDiscs in four lanes, the same bytes, for a processor with AVX2 and a view at least
// four pixels wide.
template <typename Variant>
FIELDLINES_AVX2 void DrawDiscsAvx2(const Image& v, const PointArray& points, const ViewCamera& cam);

// One pixel per point; with kDepth the nearest point of each pixel wins through the depth
// buffer of state, which PrepareDepthBuffer readied. Without kDepth, state is unused.
template <bool kDepth>
void DrawPixels(const Image& v, const PointArray& points, const ViewCamera& cam,
                RenderState* state);

// Zeroes the depth buffer, making it anew when the view's size changed, and readies the
// record of the cells this frame writes for up to points cells.
RenderState* PrepareDepthBuffer(RenderState& state, const Image& v, size_t points);

// Frames on several threads (raster/band_render.cpp). The view's rows are cut into bands
// (RenderBands); a band draws the points of its lists, in chunk order, into its rows alone.

// The points [from, to) whose discs reach the view, each as projected once (BinnedDisc) put
// in lists[b] for every band b = bandOfRow[row] of its square's rows, in point order: four
// points at a time, the discs and squares MakeDisc finds, for a processor with AVX2.
FIELDLINES_AVX2 void BinDiscsAvx2(const Image& v, const PointArray& points, const ViewCamera& cam,
                                  size_t from, size_t to, const int32_t* bandOfRow,
                                  std::vector<BinnedDisc>* lists);

// The discs of one band's lists that show (RenderBands::shown), last first, each with the
// rows of the band it is drawn on; a disc left out would change no byte of the band.
template <typename Variant>
void FindShownDiscs(const Image& v, RenderBands& bands, int32_t band);
template <typename Variant>
FIELDLINES_AVX2 void FindShownDiscsAvx2(const Image& v, RenderBands& bands, int32_t band);

// DrawDiscs over the discs FindShownDiscs found for one band, in list order, each disc drawn
// only on its rows there and each of those rows with the arithmetic it has in DrawDiscs.
template <typename Variant>
void DrawDiscBand(const Image& v, const RenderBands& bands, int32_t band);
template <typename Variant>
FIELDLINES_AVX2 void DrawDiscBandAvx2(const Image& v, const RenderBands& bands, int32_t band);

// The points [from, to) that land, with DrawPixels' arithmetic, each put in lists[b] for
// the band b = bandOfRow[its row].
void BinPixels(const Image& v, const PointArray& points, const ViewCamera& cam, size_t from,
               size_t to, const int32_t* bandOfRow, std::vector<BandPixel>* lists);

// DrawPixels' shading of the band's lists; with kDepth through the depth buffer, each cell
// written put in the band's state.Bands.depthWrites.
template <bool kDepth>
void DrawPixelBand(const Image& v, RenderState& state, int32_t band);

// Empties the bands' records of the depth cells they wrote, zeroing those cells first
// when zero is set.
void ForgetBandDepthWrites(RenderState& state, bool zero);

// RenderPoints on state.Threads threads, once the view is known not to be empty; false,
// with nothing drawn, where the frame cannot be cut into bands (the caller draws it on
// one thread).
bool RenderPointsOnBands(RendererKind kind, const Image& v, const PointArray& points,
                         const ViewCamera& cam, RenderState& state, bool ClearFirst, bool DrawRed,
                         bool DrawBlueGreen);
