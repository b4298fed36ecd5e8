// Frames on several threads: the view is cut into bands of whole rows, the points into
// chunks of consecutive points. A first pass over the chunks, in parallel, puts each point
// into the lists of the bands it draws in (a disc: every band its clipped square's rows
// reach; a single pixel: the band of its row), each chunk's lists apart. A second pass
// draws each band on its own thread: the lists of every chunk in chunk order, so that each
// pixel, which one band alone writes, sees its points in list order, as on one thread. A
// disc drawn on a band's rows alone gives each of them the bytes it gets when the whole
// disc is drawn (raster/detail/render_passes.h). The depth buffer's cells belong to the
// bands of their pixels; each band zeroes the cells it wrote in the frame before.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "raster/detail/disc_walk.h"
#include "raster/detail/render_passes.h"
#include "raster/detail/render_spans.h"
#include "raster/disc_kernel.h"
#include "scene/worker_pool.h"

namespace {

// Bands per thread: enough that a thread that ends early takes another band where discs
// crowd into a few rows, few enough that a large disc is made again in few bands.
constexpr int32_t kBandsPerThread = 4;
// Chunks per thread, and the fewest points worth a chunk of their own.
constexpr size_t kChunksPerThread = 2;
constexpr size_t kMinChunk = 256;

// Cuts h rows into bands for threads.
void LayOutBands(RenderBands& bands, int32_t h, int threads) {
  const int32_t wanted = std::min<int32_t>(h, threads * kBandsPerThread);
  const int32_t rows = (h + wanted - 1) / wanted;
  const int32_t count = (h + rows - 1) / rows;
  if (bands.count == count && bands.rows == rows && bands.height == h) return;
  bands.count = count;
  bands.rows = rows;
  bands.height = h;
  bands.bandOfRow.resize(size_t(h));
  for (int32_t y = 0; y < h; ++y) bands.bandOfRow[size_t(y)] = y / rows;
}

// The points [from, to) of one chunk.
struct Chunk {
  size_t from, to;
};

Chunk ChunkOf(size_t points, size_t chunks, size_t chunk) {
  return {points * chunk / chunks, points * (chunk + 1) / chunks};
}

// Runs work(i) for every i in [0, n) on up to threads threads, each taking the next i.
template <typename Work>
void ShareOut(int threads, size_t n, const Work& work) {
  std::atomic<size_t> next{0};
  RunOnWorkers(size_t(threads), [&](size_t) {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) work(i);
  });
}

// The band's rows zero-filled.
void ClearBand(const Image& v, const RenderBands& bands, int32_t band) {
  const int32_t y0 = band * bands.rows, y1 = std::min(y0 + bands.rows, v.h);
  if (v.stride == v.w)
    std::memset(static_cast<void*>(v.Row(y0)), 0, size_t(v.w) * size_t(y1 - y0) * 4);
  else
    for (int32_t y = y0; y < y1; ++y) std::memset(static_cast<void*>(v.Row(y)), 0, size_t(v.w) * 4);
}

template <typename Variant>
void DiscFrame(const Image& v, const PointArray& points, const ViewCamera& cam, RenderState& state,
               bool ClearFirst) {
  RenderBands& bands = state.Bands;
  const int32_t count = bands.count;
  bands.discs.resize(bands.chunks * size_t(count));
  const int32_t cw = v.w / 2, ch = v.h / 2;
  const double last_x = v.w - 1, last_y = v.h - 1;
#if defined(__x86_64__)
  const bool avx2 = v.w >= 4 && ActiveDiscKernel() == DiscKernel::Avx2;
#else
  const bool avx2 = false;
#endif
  ShareOut(state.Threads, bands.chunks, [&](size_t chunk) {
    std::vector<BinnedDisc>* lists = &bands.discs[chunk * size_t(count)];
    for (int32_t b = 0; b < count; ++b) lists[b].clear();
    const Chunk c = ChunkOf(points.size(), bands.chunks, chunk);
    const int32_t* band_of_row = bands.bandOfRow.data();
#if defined(__x86_64__)
    if (avx2) {
      BinDiscsAvx2(v, points, cam, c.from, c.to, band_of_row, lists);
      return;
    }
#endif
    for (size_t i = c.from; i < c.to; ++i) {
      BinnedDisc binned;
      Disc disc;
      DiscSquare sq;
      if (!ProjectDiscCentre(points[i], cam, cw, ch, binned.cx, binned.cy, binned.r)) continue;
      binned.colour = points[i].Colour;
      if (!MakeDisc<Variant>(binned, last_x, last_y, disc, sq)) continue;
      for (int32_t b = band_of_row[sq.iy0], last = band_of_row[sq.iy1]; b <= last; ++b)
        lists[b].push_back(binned);
    }
  });
  bands.shown.resize(size_t(count));
  bands.covered.resize(size_t(count));
  // The bands with the most discs go first, so that a thread that ends early finds the
  // lighter ones left rather than waiting for a heavy one taken last.
  std::vector<size_t>& order = bands.order;
  std::vector<size_t>& load = bands.load;
  order.resize(size_t(count));
  load.assign(size_t(count), 0);
  for (size_t chunk = 0; chunk < bands.chunks; ++chunk)
    for (size_t b = 0; b < size_t(count); ++b)
      load[b] += bands.discs[chunk * size_t(count) + b].size();
  for (size_t b = 0; b < size_t(count); ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return load[a] > load[b]; });
  ShareOut(state.Threads, size_t(count), [&](size_t next) {
    const size_t band = order[next];
    if (ClearFirst) ClearBand(v, bands, int32_t(band));
#if defined(__x86_64__)
    if (avx2) {
      FindShownDiscsAvx2<Variant>(v, bands, int32_t(band));
      DrawDiscBandAvx2<Variant>(v, bands, int32_t(band));
      return;
    }
#endif
    FindShownDiscs<Variant>(v, bands, int32_t(band));
    DrawDiscBand<Variant>(v, bands, int32_t(band));
  });
}

// The depth buffer zeroed for a frame on bands: the cells the frame before wrote, each
// band's own left for the band to zero when the bands are those it wrote them under.
void PrepareBandDepth(const Image& v, RenderState& state) {
  RenderBands& bands = state.Bands;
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
    if (bands.depthCount != bands.count || bands.depthRows != bands.rows)
      ForgetBandDepthWrites(state, /*zero=*/true);
  }
  state.DepthWriteCount = 0;
  bands.depthWrites.resize(size_t(bands.count));
  bands.depthCount = bands.count;
  bands.depthRows = bands.rows;
}

template <bool kDepth>
void PixelFrame(const Image& v, const PointArray& points, const ViewCamera& cam, RenderState& state,
                bool ClearFirst) {
  RenderBands& bands = state.Bands;
  const int32_t count = bands.count;
  bands.pixels.resize(bands.chunks * size_t(count));
  if constexpr (kDepth) PrepareBandDepth(v, state);
  ShareOut(state.Threads, bands.chunks, [&](size_t chunk) {
    std::vector<BandPixel>* lists = &bands.pixels[chunk * size_t(count)];
    for (int32_t b = 0; b < count; ++b) lists[b].clear();
    const Chunk c = ChunkOf(points.size(), bands.chunks, chunk);
    BinPixels(v, points, cam, c.from, c.to, bands.bandOfRow.data(), lists);
  });
  ShareOut(state.Threads, size_t(count), [&](size_t band) {
    if (ClearFirst) ClearBand(v, bands, int32_t(band));
    if constexpr (kDepth) {
      std::vector<int64_t>& written = bands.depthWrites[band];
      float* depth = state.DepthBuffer.data();
      for (const int64_t cell : written) depth[cell] = 0;
      written.clear();
    }
    DrawPixelBand<kDepth>(v, state, int32_t(band));
  });
}

}  // namespace

bool RenderPointsOnBands(RendererKind kind, const Image& v, const PointArray& points,
                         const ViewCamera& cam, RenderState& state, bool ClearFirst, bool DrawRed,
                         bool DrawBlueGreen) {
  // Point and pixel indices are kept in 32 bits.
  constexpr size_t kIndices = size_t(std::numeric_limits<uint32_t>::max());
  if (state.Threads <= 1 || v.h < 2 || points.empty() || points.size() > kIndices ||
      size_t(v.stride) * size_t(v.h) > kIndices)
    return false;
  RenderBands& bands = state.Bands;
  LayOutBands(bands, v.h, state.Threads);
  bands.chunks = std::max<size_t>(
      1, std::min(size_t(state.Threads) * kChunksPerThread, points.size() / kMinChunk));
  switch (kind) {
    case RendererKind::DiscStereo:
      if (DrawRed && DrawBlueGreen)
        DiscFrame<DiscAllThree>(v, points, cam, state, ClearFirst);
      else if (DrawRed)
        DiscFrame<DiscRed>(v, points, cam, state, ClearFirst);
      else if (DrawBlueGreen)
        DiscFrame<DiscBlueGreen>(v, points, cam, state, ClearFirst);
      else
        return false;  // only the clear, on one thread
      return true;
    case RendererKind::DiscCopyOpaque:
      DiscFrame<DiscCopyWhole>(v, points, cam, state, ClearFirst);
      return true;
    case RendererKind::DiscBlendAll:
      DiscFrame<DiscAllThree>(v, points, cam, state, ClearFirst);
      return true;
    case RendererKind::PixelDepth: PixelFrame<true>(v, points, cam, state, ClearFirst); return true;
    case RendererKind::Pixel: PixelFrame<false>(v, points, cam, state, ClearFirst); return true;
  }
  return false;
}
