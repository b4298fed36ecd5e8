/*
 * Draws the points into the surface along one of two paths: a stereo pair for the anaglyph, or a
 * single picture through the renderer that KindOf maps the view's choice to. The anaglyph path
 * does not consult the renderer choice.
 */
#include "fieldview/scene_picture.h"

#include "raster/stereo.h"
#include "raster/surface_lender.h"

namespace {

RendererKind KindOf(SceneRenderer renderer) {
  switch (renderer) {
    case SceneRenderer::Discs: return RendererKind::DiscCopyOpaque;
    case SceneRenderer::DiscsBlended: return RendererKind::DiscBlendAll;
    case SceneRenderer::Pixels: return RendererKind::Pixel;
    case SceneRenderer::PixelsNearest: return RendererKind::PixelDepth;
  }
  return RendererKind::DiscCopyOpaque;
}

}  // namespace

void DrawScenePicture(const PixelSurface& surface, const PointArray& points,
                      const ChargeArray& charges, const ViewCamera& camera, const PictureLook& look,
                      RenderState& state) {
  if (look.anaglyph) {
    ViewCamera cam = camera;
    PixelSurface current;
    PlainSurfaceLender lender(surface);
    // Swapping the eyes only negates their distance: 0.003 becomes -0.003.
    RenderStereo(false, cam, look.swapEyes ? -look.eyeDistance : look.eyeDistance, lender, current,
                 points, state);
    return;
  }
  RenderPoints(KindOf(look.renderer), surface.Data, points, camera, state, true);
}
