/*
 * Places arrowheads by walking each traced line as projected on the screen and adding up its
 * length in pixels. The marks hold positions and unit directions only; the head's size comes in
 * when the corners are worked out for filling.
 */
#include "raster/arrows.h"

#include <algorithm>
#include <cmath>

#include "raster/strokes.h"

// A shorter side of 600 pixels gives about 10.9; below 385 the minimum of 7 takes over.
double ArrowLength(int32_t w, int32_t h) { return std::max(7.0, std::min(w, h) * kArrowLength); }

std::vector<ArrowMark> ArrowMarks(const Trace& scene, bool againstField, const ViewCamera& cam,
                                  int32_t w, int32_t h) {
  std::vector<ArrowMark> marks;
  // For an 800 x 600 picture this is 108 pixels, so a line's first mark is due at 54.
  const double spacing = kArrowSpacing * std::min(w, h);
  for (const TracedLine& line : scene.lines) {
    double travelled = 0, next = spacing / 2;
    bool have = false;
    double px = 0, py = 0;
    for (size_t k = line.first; k < line.first + line.count; ++k) {
      ProjectedPoint p;
      if (!ProjectPoint(cam, scene.points[k].Position, p)) {
        // Breaks the chain, so that no length is measured across the gap; the length travelled so
        // far is kept.
        have = false;
        continue;
      }
      const int32_t centre_x = w / 2, centre_y = h / 2;  // whole pixels
      const double x = centre_x + p.ScreenX, y = centre_y - p.ScreenY;
      if (!std::isfinite(x) || !std::isfinite(y)) {
        have = false;
        continue;
      }
      if (have) {
        const double sx = x - px, sy = y - py, length = std::hypot(sx, sy);
        travelled += length;
        // The mark sits where the screen's arc length passes the next spacing, in view.
        if (travelled >= next && length > 0) {
          // Moves on even if the mark is then dropped as out of view or at the line's last point,
          // so a segment yields at most one mark.
          next += spacing;
          if (x >= 0 && y >= 0 && x < w && y < h && k + 1 < line.first + line.count) {
            const double sign = againstField ? -1 : 1;
            marks.push_back(
                {x, y, sign * sx / length, sign * sy / length, p.Depth, scene.points[k].Colour});
          }
        }
      }
      px = x, py = y, have = true;
    }
  }
  return marks;
}

void ArrowCorners(const ArrowMark& m, double length, double (&x)[3], double (&y)[3]) {
  // With length 10, a mark at (100, 50) pointing along +x has its tip at (105, 50) and its base
  // corners at (95, 54.2) and (95, 45.8).
  const double half = 0.42 * length;
  x[0] = m.x + m.dx * length / 2, y[0] = m.y + m.dy * length / 2;  // the tip
  const double bx = m.x - m.dx * length / 2, by = m.y - m.dy * length / 2;
  x[1] = bx - m.dy * half, y[1] = by + m.dx * half;
  x[2] = bx + m.dy * half, y[2] = by - m.dx * half;
}

void DrawArrows(const Image& view, const std::vector<ArrowMark>& marks, double length,
                const RGBQUAD* colour) {
  for (const ArrowMark& m : marks) {
    double x[3], y[3];
    ArrowCorners(m, length, x, y);
    FillTriangle(view, x, y, colour ? *colour : m.colour);
  }
}
