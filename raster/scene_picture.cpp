#include "raster/scene_picture.h"

#include "raster/anaglyph.h"
#include "raster/charge_discs.h"

RendererKind RendererKindOf(SceneRenderer renderer) {
  switch (renderer) {
    case SceneRenderer::Discs: return RendererKind::DiscCopyOpaque;
    case SceneRenderer::DiscsBlended: return RendererKind::DiscBlendAll;
    case SceneRenderer::Pixels: return RendererKind::Pixel;
    case SceneRenderer::PixelsNearest: return RendererKind::PixelDepth;
  }
  return RendererKind::DiscCopyOpaque;
}

void DrawScenePicture(const Image& view, const PointArray& points, const ChargeArray& charges,
                      const ViewCamera& cam, const ScenePictureStyle& style, RenderState& state) {
  if (!style.anaglyph) {
    const RendererKind kind = style.kind ? *style.kind : RendererKindOf(style.renderer);
    RenderPoints(kind, view, points, cam, state, /*ClearFirst=*/true);
    if (style.chargeDiscs) DrawChargeDiscs(view, charges, cam);
    return;
  }
  // The stereo frame puts the eye shifted by +eye along Right into blue and green: the
  // right eye, or with the eyes swapped the left one.
  const double eye = style.swapEyes ? -style.eyeDistance : style.eyeDistance;
  RenderAnaglyph(view, points, cam, eye, state);
  if (!style.chargeDiscs) return;
  DrawChargeDiscs(view, charges, EyeCamera(cam, eye), /*DrawRed=*/false, /*DrawBlueGreen=*/true);
  DrawChargeDiscs(view, charges, EyeCamera(cam, -eye), /*DrawRed=*/true, /*DrawBlueGreen=*/false);
}
