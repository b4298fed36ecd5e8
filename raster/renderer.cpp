/*
 * Clears the view when asked and sends the points to the pass that draws the chosen kind. With
 * several threads the banded path is tried first, and the code below it runs only when that path
 * returns false. Disc kinds go through DrawDiscsWith, which picks the kernel; pixel kinds call
 * DrawPixels directly.
 */
#include "raster/renderer.h"

#include <cstring>

#include "raster/detail/render_passes.h"
#include "raster/detail/render_spans.h"
#include "raster/disc_kernel.h"

namespace {

// The disc kernel, chosen once per call, outside every loop.
template <typename Variant>
void DrawDiscsWith(const Image& v, const PointArray& points, const ViewCamera& cam) {
#if defined(__x86_64__)
  // Views under 4 pixels wide take the plain kernel even when AVX2 is active.
  if (v.w >= 4 && ActiveDiscKernel() == DiscKernel::Avx2) {
    DrawDiscsAvx2<Variant>(v, points, cam);
    return;
  }
#endif
  DrawDiscs<Variant>(v, points, cam);
}

}  // namespace

void RenderPoints(RendererKind kind, const Image& v, const PointArray& points,
                  const ViewCamera& Camera, RenderState& state, bool ClearFirst, bool DrawRed,
                  bool DrawBlueGreen) {
  if (v.pixels == nullptr || v.w <= 0 || v.h <= 0) return;
  if (state.Threads > 1 &&
      RenderPointsOnBands(kind, v, points, Camera, state, ClearFirst, DrawRed, DrawBlueGreen))
    return;
  if (ClearFirst) {
    // Rows without gaps are cleared in one go; otherwise the bytes between rows stay untouched.
    if (v.stride == v.w)
      std::memset(static_cast<void*>(v.pixels), 0, size_t(v.w) * size_t(v.h) * 4);
    else
      for (int32_t y = 0; y < v.h; ++y)
        std::memset(static_cast<void*>(v.Row(y)), 0, size_t(v.w) * 4);
  }
  if (points.empty()) return;  // a list never filled has no dimensions

  switch (kind) {
    case RendererKind::DiscStereo:
      // With both switches off nothing is drawn, though the clear has already happened.
      if (DrawRed && DrawBlueGreen)
        DrawDiscsWith<DiscAllThree>(v, points, Camera);
      else if (DrawRed)
        DrawDiscsWith<DiscRed>(v, points, Camera);
      else if (DrawBlueGreen)
        DrawDiscsWith<DiscBlueGreen>(v, points, Camera);
      return;
    case RendererKind::DiscCopyOpaque: DrawDiscsWith<DiscCopyWhole>(v, points, Camera); return;
    case RendererKind::DiscBlendAll: DrawDiscsWith<DiscAllThree>(v, points, Camera); return;
    case RendererKind::PixelDepth:
      // PrepareDepthBuffer must run first: it zeroes the last frame's cells and makes room for one
      // write per point, which DrawPixels doesn't check.
      DrawPixels<true>(v, points, Camera, PrepareDepthBuffer(state, v, points.size()));
      return;
    case RendererKind::Pixel: DrawPixels<false>(v, points, Camera, nullptr); return;
  }
}
