// Fuzzes RenderPoints under any camera and surface: the fuzzer picks the camera's
// position, basis, ViewDistance and PixelsPerUnit (non-finite values included), the
// surface's size (1 to 4096 a side, mostly small so that runs stay quick), a handful of
// points anywhere, the variant and the channel switches. Two frames are drawn with one
// RenderState, the second possibly at another size, as after a resize.
//
// Checked: every write stays within the surface's memory (the bitmap layer allocates
// exactly w * h * 4 bytes, so the address sanitizer sees any stray access), no undefined
// behaviour, a clear with no points leaves the view all zero, the depth buffer has the
// view's size, and no bitmap outlives the input.

#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "platform/core/bitmaps.h"
#include "raster/pixel_surface.h"
#include "raster/renderer.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr RendererKind kKinds[] = {RendererKind::DiscStereo, RendererKind::DiscCopyOpaque,
                                   RendererKind::DiscBlendAll, RendererKind::PixelDepth,
                                   RendererKind::Pixel};

int32_t ConsumeSide(FuzzedDataProvider& in) {
  // Mostly small sides; one input in eight may go up to the full 4096.
  if (in.ConsumeIntegral<uint8_t>() < 224) return in.ConsumeIntegralInRange<int32_t>(1, 200);
  return in.ConsumeIntegralInRange<int32_t>(1, 4096);
}

ViewCamera ConsumeCamera(FuzzedDataProvider& in) {
  ViewCamera cam;
  cam.Position = fuzz::ConsumeVector(in);
  cam.Forward = fuzz::ConsumeVector(in);
  cam.Up = fuzz::ConsumeVector(in);
  cam.Right = fuzz::ConsumeVector(in);
  cam.ViewDistance = fuzz::ConsumeDouble(in);
  cam.PixelsPerUnit = fuzz::ConsumeDouble(in);
  if (in.ConsumeBool()) {
    CameraUpdate(cam);  // what every caller does before projecting
  } else {
    // Any cached values at all: the projection's results are then anything whatever.
    cam.DepthAxis = fuzz::ConsumeVector(in);
    cam.ScreenRight = fuzz::ConsumeVector(in);
    cam.ScreenUp = fuzz::ConsumeVector(in);
  }
  return cam;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::SilentMessageBoxHost boxes;
  ScopedMessageBoxHost scope(boxes);
  const int32_t bitmaps_before = LiveBitmapCount();

  const RendererKind kind = in.PickValueInArray(kKinds);
  const ViewCamera cam = ConsumeCamera(in);
  PointArray points(in.ConsumeIntegralInRange<size_t>(0, 8));
  for (TracePoint& p : points) {
    p.Position = in.ConsumeBool() ? fuzz::ConsumeVector(in)
                                  : Vector3{cam.Position.x + in.ConsumeFloatingPointInRange(-2.0, 2.0),
                                            cam.Position.y + in.ConsumeFloatingPointInRange(-2.0, 2.0),
                                            cam.Position.z + in.ConsumeFloatingPointInRange(-2.0, 2.0)};
    p.Colour = fuzz::ConsumeColour(in);
  }

  const HDC dc = CreateDeviceContext();
  PixelSurface surface;
  RenderState state;
  const int frames = in.ConsumeIntegralInRange<int>(1, 2);
  for (int f = 0; f < frames; ++f) {
    // The first frame makes the surface; a later one keeps it or makes it anew.
    if (f == 0 || in.ConsumeBool()) {
      const int32_t w = ConsumeSide(in);
      const int32_t h = ConsumeSide(in);
      DIBCreate32(w, h, surface, dc);
      Check(surface.w == w && surface.h == h);
    }
    const int32_t w = surface.w;
    const int32_t h = surface.h;
    // Something on the surface to blend over, or to clear.
    const RGBQUAD fill = fuzz::ConsumeColour(in);
    RGBQUAD* pixels = surface.Data.Elements();
    for (int64_t i = 0; i < int64_t(w) * h; ++i) pixels[i] = fill;
    const bool clear = in.ConsumeBool();
    const bool red = in.ConsumeBool();
    const bool blue_green = in.ConsumeBool();

    RenderPoints(kind, surface.Data, points, cam, state, clear, red, blue_green);

    if (kind == RendererKind::PixelDepth)
      Check(state.DepthBuffer.size() == size_t(w) * size_t(h) && state.DepthW == w &&
            state.DepthH == h);
    if (clear && points.empty()) {
      for (int64_t i = 0; i < int64_t(w) * h; ++i) Check(pixels[i] == RGBQUAD{});
    }
  }
  DIBDelete(surface);
  DeleteDeviceContext(dc);
  Check(LiveBitmapCount() == bitmaps_before);
  return 0;
}
