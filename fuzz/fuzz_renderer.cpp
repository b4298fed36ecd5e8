// Fuzzes RenderPoints under any camera and surface: the fuzzer picks the camera's
// position, basis, ViewDistance and PixelsPerUnit (non-finite values included), the
// surface's size (1 to 4096 a side, at most 2^20 pixels, mostly small so that runs stay
// quick), a handful of points anywhere, the variant and the channel switches. Two frames
// are drawn with one RenderState, the second possibly at another size, as after a resize;
// then now and then a stereo frame with any eye distance.
//
// Checked: every write stays within the surface's memory (the bitmap layer allocates
// exactly w * h * 4 bytes, so the address sanitizer sees any stray access), no undefined
// behaviour, a clear with no points leaves the view all zero, the depth buffer has the
// view's size whenever there are points, a stereo frame gives the camera back bit for bit,
// and no bitmap outlives the input.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "platform/core/bitmaps.h"
#include "raster/renderer.h"
#include "viewer/pixel_surface.h"
#include "viewer/stereo.h"
#include "viewer/surface_lender.h"

namespace {

constexpr RendererKind kKinds[] = {RendererKind::DiscStereo, RendererKind::DiscCopyOpaque,
                                   RendererKind::DiscBlendAll, RendererKind::PixelDepth,
                                   RendererKind::Pixel};

struct Size {
  int32_t w = 0;
  int32_t h = 0;
};

Size ConsumeSize(FuzzedDataProvider& in) {
  // Mostly small surfaces, which a disc of radius up to 10 already overhangs; now and then
  // a long thin one; rarely a large one.
  const uint8_t selector = in.ConsumeIntegral<uint8_t>();
  Size s;
  if (selector < 240) {
    s.w = in.ConsumeIntegralInRange<int32_t>(1, 64);
    s.h = in.ConsumeIntegralInRange<int32_t>(1, 64);
  } else if (selector < 255) {
    const int32_t side = in.ConsumeIntegralInRange<int32_t>(1, 4096);
    const int32_t thin = in.ConsumeIntegralInRange<int32_t>(1, 16);
    s = selector & 1 ? Size{side, thin} : Size{thin, side};
  } else {
    // Up to 4096 a side, at most 2^20 pixels, so that these runs stay quick too.
    s.w = in.ConsumeIntegralInRange<int32_t>(1, 4096);
    s.h = in.ConsumeIntegralInRange<int32_t>(1, std::min(4096, (1 << 20) / s.w));
  }
  return s;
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

// Whole-surface fills and comparisons through the C library, so that the coverage
// instrumentation of a loop per pixel does not slow every run down.
void FillPixels(RGBQUAD* pixels, size_t count, RGBQUAD value) {
  pixels[0] = value;
  for (size_t done = 1; done < count; done *= 2)
    std::memcpy(pixels + done, pixels, std::min(done, count - done) * sizeof(RGBQUAD));
}

bool AllPixelsAre(const RGBQUAD* pixels, size_t count, RGBQUAD value) {
  return pixels[0] == value && std::memcmp(pixels, pixels + 1, (count - 1) * sizeof(RGBQUAD)) == 0;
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
    p.Position = in.ConsumeBool()
                     ? fuzz::ConsumeVector(in)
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
      const Size size = ConsumeSize(in);
      DIBCreate32(size.w, size.h, surface, dc);
      CHECK(surface.w == size.w && surface.h == size.h);
    }
    const int32_t w = surface.w;
    const int32_t h = surface.h;
    // Something on the surface to blend over, or to clear.
    const RGBQUAD fill = fuzz::ConsumeColour(in);
    RGBQUAD* pixels = surface.Data.Elements();
    FillPixels(pixels, size_t(w) * size_t(h), fill);
    const bool clear = in.ConsumeBool();
    const bool red = in.ConsumeBool();
    const bool blue_green = in.ConsumeBool();

    RenderPoints(kind, PixelImage(surface), points, cam, state, clear, red, blue_green);

    // The depth buffer is made or cleared once there is a point to draw.
    if (kind == RendererKind::PixelDepth && !points.empty())
      CHECK(state.DepthBuffer.size() == size_t(w) * size_t(h) && state.DepthW == w &&
            state.DepthH == h);
    if (clear && points.empty()) {
      CHECK(AllPixelsAre(pixels, size_t(w) * size_t(h), RGBQUAD{}));
    }
  }

  // Now and then a stereo frame over the same surface, the eyes any distance apart: the
  // camera comes back exactly as it went in, the borrowed record ends all zero, and while
  // loading nothing is drawn.
  if (in.ConsumeBool()) {
    const double eye_distance = fuzz::ConsumeDouble(in);
    const bool loading = in.ConsumeBool();
    const size_t count = size_t(surface.w) * size_t(surface.h);
    RGBQUAD* pixels = surface.Data.Elements();
    const RGBQUAD fill = fuzz::ConsumeColour(in);
    FillPixels(pixels, count, fill);
    ViewCamera stereo_cam = cam;
    PixelSurface current;
    PlainSurfaceLender lender(surface);
    RenderStereo(loading, stereo_cam, eye_distance, lender, current, points, state);
    CHECK(std::memcmp(&stereo_cam, &cam, sizeof(ViewCamera)) == 0);
    CHECK(current.hDIB == 0 && current.w == 0 && current.h == 0 && current.hObjectReplaced == 0 &&
          current.Data.Descriptor == nullptr);
    if (loading) CHECK(AllPixelsAre(pixels, count, fill));
  }

  DIBDelete(surface);
  DeleteDeviceContext(dc);
  CHECK(LiveBitmapCount() == bitmaps_before);
  return 0;
}
