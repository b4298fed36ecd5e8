#pragma once
// A scene's picture for handing out: the cloud as DrawScenePicture draws it, the
// equipotentials as lines in their plane through the same camera, arrowheads along the
// lines, the charges' discs on top, all laid on the paper asked for.

#include <vector>

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/image.h"
#include "raster/renderer.h"
#include "raster/scene_picture.h"
#include "scene/contours.h"
#include "scene/scene_trace.h"

struct TeachingStyle {
  bool arrows = false;
  Paper paper = Paper::Black;
  bool againstField = false;  // the lines' points run against the field
};

// Whether the picture needs more than DrawScenePicture draws.
bool NeedsTeachingPicture(const TeachingStyle& teaching,
                          const std::vector<Equipotential>& contours);

// The equipotentials' width in pixels for a picture of w x h.
double EquipotentialWidth(int32_t w, int32_t h);

// Clears view and draws everything; scratch is a picture of the view's size for the
// coverage (made when needed).
void DrawTeachingPicture(const Image& view, const Trace& scene,
                         const std::vector<Equipotential>& contours, const ChargeArray& charges,
                         const ViewCamera& cam, const ScenePictureStyle& style,
                         const TeachingStyle& teaching, RenderState& state, ImageBuffer& scratch);
