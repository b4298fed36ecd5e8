#include "raster/scene_picture.h"

#include "raster/charge_discs.h"
#include "raster/stereo.h"
#include "raster/surface_lender.h"

RendererKind RendererKindOf(SceneRenderer renderer) {
  switch (renderer) {
    case SceneRenderer::Discs: return RendererKind::DiscCopyOpaque;
    case SceneRenderer::DiscsBlended: return RendererKind::DiscBlendAll;
    case SceneRenderer::Pixels: return RendererKind::Pixel;
    case SceneRenderer::PixelsNearest: return RendererKind::PixelDepth;
  }
  return RendererKind::DiscCopyOpaque;
}

void DrawScenePicture(const PixelView& view, const PointArray& points, const ChargeArray& charges,
                      const ViewCamera& cam, const ScenePictureStyle& style, RenderState& state) {
  if (!style.anaglyph) {
    RenderPoints(RendererKindOf(style.renderer), view, points, cam, state, /*ClearFirst=*/true);
    DrawChargeDiscs(view, charges, cam);
    return;
  }
  // The stereo frame puts the eye shifted by +eye along Right into blue and green: the
  // right eye, or with the eyes swapped the left one.
  const double eye = style.swapEyes ? -style.eyeDistance : style.eyeDistance;
  PixelSurface surface;
  surface.w = view.Count(1);
  surface.h = view.Count(2);
  surface.Data = view;  // a record over the caller's memory; no bitmap
  PlainSurfaceLender lender(surface);
  PixelSurface current;
  ViewCamera camera = cam;
  RenderStereo(false, camera, eye, lender, current, points, state);

  ViewCamera shifted = cam;
  VecAddScaled(shifted.Position, shifted.Right, eye);
  CameraUpdate(shifted);
  DrawChargeDiscs(view, charges, shifted, /*DrawRed=*/false, /*DrawBlueGreen=*/true);
  shifted = cam;
  VecAddScaled(shifted.Position, shifted.Right, -eye);
  CameraUpdate(shifted);
  DrawChargeDiscs(view, charges, shifted, /*DrawRed=*/true, /*DrawBlueGreen=*/false);
}
