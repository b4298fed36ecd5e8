#pragma once
// The picture of a scene file: its cloud drawn through the renderer the scene names, or
// as the red and cyan anaglyph, and its charges' discs over it. One rule for every front
// end that shows scene files.

#include <optional>

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/image.h"
#include "raster/renderer.h"
#include "raster/renderer_kind.h"
#include "scene/scene_file.h"

// The renderer variant of each of the scene file's renderer names: "discs" as flyview-a
// draws, "discs-blended" as flyview-b, "pixels-nearest" as flyview-c, "pixels" as
// flyview-e.
RendererKind RendererKindOf(SceneRenderer renderer);

struct ScenePictureStyle {
  SceneRenderer renderer = SceneRenderer::Discs;
  // When set, the renderer variant itself, in place of renderer's: a program's own.
  std::optional<RendererKind> kind;
  bool chargeDiscs = true;  // the programs draw their charges as no discs
  bool anaglyph = false;    // the two eyes' frame of stereoview (discs, whatever renderer)
  double eyeDistance = 0;   // metres each eye is shifted along the camera's Right
  bool swapEyes = false;    // cyan for the left eye instead of the right
};

// Clears view and draws points and, where the style has them, the charges' discs through cam
// (updated). With the anaglyph, each eye's discs go into its own channels.
void DrawScenePicture(const Image& view, const PointArray& points, const ChargeArray& charges,
                      const ViewCamera& cam, const ScenePictureStyle& style, RenderState& state);
