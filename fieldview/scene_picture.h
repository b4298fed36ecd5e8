#pragma once
// One picture of a scene as the explorer shows it: the points through the renderer the view
// names, or both eyes of the anaglyph, into the window's surface. Qt-free.

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/pixel_surface.h"
#include "raster/renderer.h"
#include "scene/scene_file.h"

struct PictureLook {
  SceneRenderer renderer = SceneRenderer::Discs;
  bool anaglyph = false;
  bool swapEyes = false;
  double eyeDistance = 0;  // metres
};

// Draws the whole surface anew from camera (which must be updated).
void DrawScenePicture(const PixelSurface& surface, const PointArray& points,
                      const ChargeArray& charges, const ViewCamera& camera, const PictureLook& look,
                      RenderState& state);
