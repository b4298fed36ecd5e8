/*
 * Turns a run-time renderer kind into one compiled pass over the points. The view is first reduced
 * to a pointer and two sizes, then cleared if asked, and only then does the switch pick a pass.
 * Disc passes also choose between two kernels by processor and view width.
 */
#include "raster/renderer.h"

#include <cstring>

#include "raster/detail/render_passes.h"
#include "raster/detail/render_spans.h"
#include "raster/disc_kernel.h"

namespace {

ViewSize SizeOf(const PixelView& view) {
  if (view.Descriptor == nullptr) return {};  // an unmapped view has no pixels
  return {view.Elements(), view.UBound(1) + 1, view.UBound(2) + 1};
}

// The disc kernel, chosen once per call, outside every loop.
template <typename Variant>
void DrawDiscsWith(const ViewSize& v, const PointArray& points, const ViewCamera& cam) {
#if defined(__x86_64__)
  // The four-lane kernel relies on rows of at least four pixels, so a view 3 wide takes the
  // two-lane one even with AVX2.
  if (v.w >= 4 && ActiveDiscKernel() == DiscKernel::Avx2) {
    DrawDiscsAvx2<Variant>(v, points, cam);
    return;
  }
#endif
  DrawDiscs<Variant>(v, points, cam);
}

}  // namespace

void RenderPoints(RendererKind kind, const PixelView& view, const PointArray& points,
                  const ViewCamera& Camera, RenderState& state, bool ClearFirst, bool DrawRed,
                  bool DrawBlueGreen) {
  const ViewSize v = SizeOf(view);
  if (ClearFirst && v.pixels)
    std::memset(static_cast<void*>(v.pixels), 0, size_t(v.w) * size_t(v.h) * 4);
  // Returning here leaves the depth state untouched, so the next PixelDepth call still zeroes the
  // cells recorded earlier.
  if (points.empty() || v.pixels == nullptr) return;  // a list never filled has no dimensions

  switch (kind) {
    case RendererKind::DiscStereo:
      // With both switches off nothing is drawn, though the clear has happened.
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
      // The argument is evaluated first: old depths are zeroed and DepthWrites gets room for one
      // entry per point, which DrawPixels fills without a bounds check.
      DrawPixels<true>(v, points, Camera, PrepareDepthBuffer(state, v, points.size()));
      return;
    case RendererKind::Pixel: DrawPixels<false>(v, points, Camera, nullptr); return;
  }
}
