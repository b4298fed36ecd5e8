#pragma once
// A scene's picture for handing out: the cloud as DrawScenePicture draws it, the
// equipotentials as lines in their plane through the same camera, arrowheads along the
// lines, the charges' discs on top (grown with |q|), the overlay (labels, title, legend,
// colour bar, scale bar: raster/overlays.h), all laid on the paper asked for.

#include <string>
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
  bool labels = false;        // each charge's q beside its disc
  std::string title;          // over the picture; empty: none
  bool legend = false;        // what the colours of the charges and lines mean
  bool scaleBar = false;      // a bar of a round length at the charges' centre
  // The colour bar of colour by strength: the map's ends as ln |E| (StrengthRange).
  bool colourBar = false;
  double strengthLow = 0, strengthHigh = 0;
  bool strengthColours = false;  // the lines are coloured by strength (for the legend)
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
