/*
 * Draws the points into a temporary 32-bit bitmap and returns a copy of its pixels. A Stereo
 * program goes through RenderStereo, the only path that uses eyeDistance; other window kinds go
 * through RenderPoints with the program's own renderer.
 */
#include "tools/fieldlines/render_picture.h"

#include <cstring>

#include "platform/core/bitmaps.h"
#include "raster/pixel_surface.h"
#include "raster/renderer.h"
#include "raster/stereo.h"
#include "raster/surface_lender.h"

namespace {

// Frees the surface and its device context however the drawing ends.
struct SurfaceInContext {
  HDC dc = CreateDeviceContext();
  PixelSurface surface;
  ~SurfaceInContext() {
    // An exception leaving a destructor would end the process, so it is swallowed here and the
    // context is still deleted.
    try {
      DIBDelete(surface);  // never selected, so nothing stops the deletion
    } catch (...) {
    }
    DeleteDeviceContext(dc);
  }
};

}  // namespace

Picture RenderPicture(const ProgramVariant& program, const PointArray& points,
                      const ViewCamera& cam, double eyeDistance, int32_t w, int32_t h) {
  SurfaceInContext target;
  DIBCreate32(w, h, target.surface, target.dc);

  RenderState state;
  if (program.Window == WindowKind::Stereo) {
    ViewCamera Camera = cam;
    PixelSurface CurrentDIB;
    PlainSurfaceLender lender(target.surface);
    RenderStereo(false, Camera, eyeDistance, lender, CurrentDIB, points, state);
  } else {
    RenderPoints(program.Drawing.Renderer, target.surface.Data, points, cam, state, true);
  }

  Picture picture;
  picture.w = w;
  picture.h = h;
  picture.pixels.resize(size_t(w) * size_t(h));
  // One block copy, so rows must follow each other without gaps: 1280 x 720 is 3,686,400 bytes. It
  // must happen before target is destroyed.
  std::memcpy(picture.pixels.data(), target.surface.Data.Elements(),
              picture.pixels.size() * sizeof(RGBQUAD));
  return picture;
}
