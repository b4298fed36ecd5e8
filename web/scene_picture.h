#pragma once
// A scene's picture as `fieldlines render --scene` draws it.

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/pixel_surface.h"
#include "scene/scene_file.h"

struct ScenePictureRequest {
  SceneRenderer renderer = SceneRenderer::Discs;
  bool anaglyph = false;
  bool swapEyes = false;
  double eyeDistance = 0;
};

struct ScenePictureDefaults {
  double viewDistance = 0;
  double eyeDistance = 0;
};
ScenePictureDefaults PictureDefaults();

// Clears the surface and draws the points (and the charges over them) through cam.
void DrawScenePicture(PixelSurface& surface, const PointArray& points, const ChargeArray& charges,
                      const ViewCamera& cam, const ScenePictureRequest& request);
