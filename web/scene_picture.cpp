/*
 * Draws a scene's points into a surface by one of two paths: a stereo pass when the request asks
 * for an anaglyph, otherwise a single pass with the renderer the request names. Both paths share
 * one render state that lives across calls.
 */
#include "web/scene_picture.h"

#include "raster/renderer.h"
#include "raster/stereo.h"
#include "raster/surface_lender.h"
#include "viewer/program_variant.h"
#include "viewer/startup_state.h"

ScenePictureDefaults PictureDefaults() {
  return {StartupSettingsFor(kFlyviewA).ViewDistance, StartupSettingsFor(kStereoview).EyeDistance};
}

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

void DrawScenePicture(PixelSurface& surface, const PointArray& points, const ChargeArray& charges,
                      const ViewCamera& cam, const ScenePictureRequest& request) {
  // Static, so it outlives the call and later pictures reuse it; two calls must not overlap.
  static RenderState state;
  if (request.anaglyph) {
    ViewCamera camera = cam;
    PixelSurface current;
    PlainSurfaceLender lender(surface);
    // A negated eye distance swaps the eyes: 0.06 goes in as -0.06. The requested renderer plays
    // no part on this path.
    RenderStereo(false, camera, request.swapEyes ? -request.eyeDistance : request.eyeDistance,
                 lender, current, points, state);
    return;
  }
  RenderPoints(KindOf(request.renderer), surface.Data, points, cam, state, true);
}
