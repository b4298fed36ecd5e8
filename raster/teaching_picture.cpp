/*
 * The picture is built by one layering routine run once or twice: in colour into the view and, for
 * paper other than black, again with white set into scratch, which LayOnPaper then takes as the
 * coverage. Within a pass the points come first, then equipotentials, arrows, discs and overlay,
 * so later layers lie over earlier ones. Both passes must get the same scene, camera and overlay,
 * or colour and coverage would not line up.
 */
#include "raster/teaching_picture.h"

#include <algorithm>
#include <cmath>

#include "raster/arrows.h"
#include "raster/charge_discs.h"
#include "raster/overlays.h"
#include "raster/paper.h"
#include "raster/strokes.h"

bool NeedsTeachingPicture(const TeachingStyle& teaching,
                          const std::vector<Equipotential>& contours) {
  // The remaining fields, such as againstField and strengthColours, only modify these items and
  // ask for nothing by themselves.
  return teaching.arrows || teaching.paper != Paper::Black || !contours.empty() ||
         teaching.labels || !teaching.title.empty() || teaching.legend || teaching.scaleBar ||
         teaching.colourBar;
}

// The floor of 1.5 holds up to a shorter side of 720 pixels; at 960 the width is 2.
double EquipotentialWidth(int32_t w, int32_t h) { return std::max(1.5, std::min(w, h) / 480.0); }

namespace {

void DrawEquipotentials(const Image& view, const std::vector<Equipotential>& contours,
                        const ViewCamera& cam, RGBQUAD colour) {
  const double width = EquipotentialWidth(view.w, view.h);
  const int32_t centre_x = view.w / 2, centre_y = view.h / 2;  // whole pixels
  for (const Equipotential& c : contours) {
    ProjectedPoint a, b;
    bool have = false;
    for (const Vector3& p : c.points) {
      // A piece is drawn only when both of its ends project, so a point that fails leaves a gap
      // instead of a line to a stale position. Starting each contour with have false keeps
      // separate contours unjoined.
      const bool now = ProjectPoint(cam, p, b);
      if (have && now)
        DrawSegment(view, centre_x + a.ScreenX, centre_y - a.ScreenY, centre_x + b.ScreenX,
                    centre_y - b.ScreenY, width, colour);
      a = b;
      have = now;
    }
  }
}

// One drawing of everything; white: every colour white, for the coverage.
void DrawLayers(const Image& view, const Trace& scene, const std::vector<Equipotential>& contours,
                const ChargeArray& charges, const ViewCamera& cam, const ScenePictureStyle& style,
                const TeachingStyle& teaching, const Overlay& overlay, RenderState& state,
                bool white) {
  if (style.anaglyph) {
    DrawScenePicture(view, scene.points, charges, cam, style, state);
  } else if (white) {
    // The scene is const and its colours are still wanted, so the white goes on a copy.
    PointArray points = scene.points;
    for (TracePoint& p : points) p.Colour = kWhite;
    RenderPoints(RendererKindOf(style.renderer), view, points, cam, state, /*ClearFirst=*/true);
  } else {
    RenderPoints(RendererKindOf(style.renderer), view, scene.points, cam, state,
                 /*ClearFirst=*/true);
  }
  DrawEquipotentials(view, contours, cam, white ? kWhite : kEquipotentialColour);
  if (teaching.arrows)
    DrawArrows(view, ArrowMarks(scene, teaching.againstField, cam, view.w, view.h),
               ArrowLength(view.w, view.h), white ? &kWhite : nullptr);
  if (!style.anaglyph) DrawChargeDiscs(view, charges, cam, true, true, /*grown=*/true);
  DrawOverlay(view, overlay, teaching.paper, white);
}

}  // namespace

void DrawTeachingPicture(const Image& view, const Trace& scene,
                         const std::vector<Equipotential>& contours, const ChargeArray& charges,
                         const ViewCamera& cam, const ScenePictureStyle& style,
                         const TeachingStyle& teaching, RenderState& state, ImageBuffer& scratch) {
  // Made once and shared, so that the text and bars sit at the same pixels in both passes.
  const Overlay overlay = MakeOverlay(scene, contours, charges, cam, teaching, view.w, view.h);
  DrawLayers(view, scene, contours, charges, cam, style, teaching, overlay, state, false);
  if (teaching.paper == Paper::Black) return;
  // The buffer is the caller's and is kept between calls; it is made anew only when the size
  // differs.
  if (scratch.w != view.w || scratch.h != view.h) scratch = MakeImageBuffer(view.w, view.h);
  DrawLayers(scratch.View(), scene, contours, charges, cam, style, teaching, overlay, state, true);
  LayOnPaper(view, scratch.View(), teaching.paper);
}
