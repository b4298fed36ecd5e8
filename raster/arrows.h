#pragma once
// Arrowheads along the lines of a scene's picture: one every kArrowSpacing of the picture's
// shorter side along each line as it appears on the screen, the first half a spacing from
// its seed, each pointing along the field. Lines traced from negative charges (in scenes
// whose charges sum below zero) run against the field, so their arrows point back along them.

#include <cstdint>
#include <vector>

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/image.h"
#include "scene/scene_trace.h"

inline constexpr double kArrowSpacing = 0.18;     // of the shorter side of the picture
inline constexpr double kArrowLength = 1.0 / 55;  // of the shorter side, at least 7 pixels

struct ArrowMark {
  double x = 0, y = 0;    // the arrow's middle in pixels (y down)
  double dx = 0, dy = 0;  // unit direction along the field on the screen (y down)
  double depth = 1;       // Depth of the point, for drawing far to near
  RGBQUAD colour;         // the line's colour there
};

// The marks of every line, in line order; againstField when the points run against it.
std::vector<ArrowMark> ArrowMarks(const Trace& scene, bool againstField, const ViewCamera& cam,
                                  int32_t w, int32_t h);

// The arrowhead's length in pixels for a picture of w x h.
double ArrowLength(int32_t w, int32_t h);

// The corners of a mark's head: the tip first.
void ArrowCorners(const ArrowMark& mark, double length, double (&x)[3], double (&y)[3]);

// Draws the marks' heads, each in its colour (or in colour when white is asked for the
// picture's coverage).
void DrawArrows(const Image& view, const std::vector<ArrowMark>& marks, double length,
                const RGBQUAD* colour = nullptr);
