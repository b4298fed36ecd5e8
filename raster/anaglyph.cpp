/*
 * Makes a stereo picture from two passes over the same points, image and render state, each with
 * its own shifted camera.
 */
#include "raster/anaglyph.h"

#include "base/vectors.h"

ViewCamera EyeCamera(const ViewCamera& cam, double shift) {
  ViewCamera eye = cam;  // the whole record, cached vectors included
  // Right is the vector cached in cam, so cam has to be up to date before the call.
  VecAddScaled(eye.Position, eye.Right, shift);
  CameraUpdate(eye);
  return eye;
}

void RenderAnaglyph(const Image& image, const PointArray& points, const ViewCamera& cam, double eye,
                    RenderState& state) {
  RenderPoints(RendererKind::DiscStereo, image, points, EyeCamera(cam, eye), state,
               /*ClearFirst=*/true, /*DrawRed=*/false, /*DrawBlueGreen=*/true);
  // Clearing here would wipe the blue and green of the first pass.
  RenderPoints(RendererKind::DiscStereo, image, points, EyeCamera(cam, -eye), state,
               /*ClearFirst=*/false, /*DrawRed=*/true, /*DrawBlueGreen=*/false);
}
