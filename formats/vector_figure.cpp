/*
 * Projects a scene into flat shapes in figure units, ready for an encoder to write in the order
 * they are stored. Pieces cuts field lines and contours into short projected runs with a mean
 * depth, by which FarToNear sorts them. MakeVectorFigure fills the paths in layers, field lines,
 * then contours, then arrowheads, and sorts the first two separately, so the order of its steps
 * decides what covers what. Charges are sorted in their own list, and the overlay is made last.
 */
#include "formats/vector_figure.h"

#include <algorithm>
#include <cmath>

#include "raster/arrows.h"
#include "raster/charge_discs.h"
#include "raster/paper.h"

namespace {

constexpr double kDiscRadius = 10;  // the cloud's discs: radius 10 / Depth pixels

// Cuts a polyline into pieces of up to kFigurePiecePoints points, each point projected;
// a point behind the eye ends a piece. With a paper, each piece takes the colour of its
// middle point on that paper (a line coloured by strength changes colour along it).
template <typename Point>
void Pieces(const std::vector<Point>& points, size_t first, size_t count, const ViewCamera& cam,
            int32_t w, int32_t h, const FigurePath& model, std::vector<FigurePath>& out,
            bool width_by_depth, const Paper* colour_by_point = nullptr) {
  FigurePath piece = model;
  const int32_t centre_x = w / 2, centre_y = h / 2;  // whole pixels, as the renderers take
  double depth_sum = 0;
  size_t piece_first = first, piece_last = first;  // the indices of its first and last points
  // Stores the piece if it has two points or more and empties it for the next; a lone point draws
  // no line and is dropped. The kind and the model's width stay in place for later pieces.
  auto flush = [&] {
    if (piece.points.size() >= 2) {
      piece.depth = depth_sum / double(piece.points.size());
      // The width comes from the mean depth: at depth 4 a piece is 2 * 10 / 4 = 5 units wide.
      if (width_by_depth) piece.width = 2 * kDiscRadius / piece.depth;
      if constexpr (std::is_same_v<Point, TracePoint>)
        if (colour_by_point)
          piece.colour = PaperColour(points[piece_first + (piece_last - piece_first) / 2].Colour,
                                     *colour_by_point);
      out.push_back(piece);
    }
    piece.points.clear();
    depth_sum = 0;
  };
  for (size_t k = first; k < first + count; ++k) {
    ProjectedPoint p;
    Vector3 at;
    if constexpr (std::is_same_v<Point, TracePoint>)
      at = points[k].Position;
    else
      at = points[k];
    // A point that can't be drawn leaves a gap: the line goes on with a new piece at the next
    // point that can.
    if (!ProjectPoint(cam, at, p) || !std::isfinite(p.ScreenX) || !std::isfinite(p.ScreenY)) {
      flush();
      continue;
    }
    if (piece.points.empty()) piece_first = k;
    piece_last = k;
    // Screen y points up and figure y down, hence the minus; the half moves from pixel index to
    // pixel centre. With h 600, a ScreenY of 100 lands at 200.5.
    piece.points.push_back({centre_x + p.ScreenX + 0.5, centre_y - p.ScreenY + 0.5});
    depth_sum += p.Depth;
    if (piece.points.size() == kFigurePiecePoints) {
      // The next piece starts where this one ends, so that the line is unbroken.
      const std::pair<double, double> last = piece.points.back();
      // Kept before flush, which clears the points and the sum. A line of 30 visible points gives
      // a piece of points 0 to 23 and one of 23 to 29. With exactly 24 points, the carried one is
      // left alone and the last flush drops it.
      const double last_depth = p.Depth;
      flush();
      piece.points.push_back(last);
      piece_first = k;
      depth_sum = last_depth;
    }
  }
  flush();
}

// Sorts from the given index on and leaves earlier paths in place. Being stable, it keeps pieces
// of equal depth in the order of their lines.
void FarToNear(std::vector<FigurePath>& paths, size_t from) {
  std::stable_sort(paths.begin() + ptrdiff_t(from), paths.end(),
                   [](const FigurePath& a, const FigurePath& b) { return a.depth > b.depth; });
}

}  // namespace

VectorFigure MakeVectorFigure(const Trace& scene, const std::vector<Equipotential>& contours,
                              const ChargeArray& charges, const ViewCamera& cam,
                              const TeachingStyle& teaching, int32_t w, int32_t h) {
  VectorFigure f;
  f.w = w;
  f.h = h;
  f.paper = teaching.paper;
  for (const TracedLine& line : scene.lines) {
    FigurePath model;
    model.kind = "field-line";
    // A line without points has no first point to take a colour from, so it falls back to white.
    model.colour =
        PaperColour(line.count > 0 ? scene.points[line.first].Colour : kWhite, teaching.paper);
    Pieces(scene.points, line.first, line.count, cam, w, h, model, f.paths, true,
           teaching.strengthColours ? &teaching.paper : nullptr);
  }
  FarToNear(f.paths, 0);
  // Marks where the contours begin. Sorting them apart from the field lines keeps them drawn over
  // those lines, even where a line is nearer.
  const size_t first_contour = f.paths.size();
  for (const Equipotential& c : contours) {
    FigurePath model;
    model.kind = "equipotential";
    model.colour = PaperColour(kEquipotentialColour, teaching.paper);
    // A contour's width depends on the figure's size alone, not on depth, so Pieces is told not to
    // set it.
    model.width = EquipotentialWidth(w, h);
    Pieces(c.points, 0, c.points.size(), cam, w, h, model, f.paths, false);
  }
  FarToNear(f.paths, first_contour);
  if (teaching.arrows) {
    const double length = ArrowLength(w, h);
    // Added after both sorts, the heads lie over the lines and contours and keep the order
    // ArrowMarks gives them.
    for (const ArrowMark& m : ArrowMarks(scene, teaching.againstField, cam, w, h)) {
      double x[3], y[3];
      ArrowCorners(m, length, x, y);
      FigurePath head;
      head.kind = "arrow";
      head.closed = true;
      head.colour = PaperColour(m.colour, teaching.paper);
      head.depth = m.depth;
      for (int k = 0; k < 3; ++k) head.points.push_back({x[k] + 0.5, y[k] + 0.5});
      f.paths.push_back(head);
    }
  }
  for (const FieldCharge& c : charges) {
    ProjectedPoint p;
    if (!ProjectPoint(cam, c.Position, p)) continue;
    FigureCircle circle;
    const int32_t centre_x = w / 2, centre_y = h / 2;  // whole pixels, as the renderers take
    circle.x = centre_x + p.ScreenX + 0.5;
    circle.y = centre_y - p.ScreenY + 0.5;
    if (!std::isfinite(circle.x) || !std::isfinite(circle.y)) continue;
    circle.r = TeachingDiscRadius(p.Depth, c.Charge);
    circle.fill = PaperColour(ChargeDiscColour(c), teaching.paper);
    circle.rim = PaperColour(kWhite, teaching.paper);
    circle.depth = p.Depth;
    f.charges.push_back(circle);
  }
  // Nearer discs come later and so cover those farther away.
  std::stable_sort(f.charges.begin(), f.charges.end(),
                   [](const FigureCircle& a, const FigureCircle& b) { return a.depth > b.depth; });
  f.overlay = MakeOverlay(scene, contours, charges, cam, teaching, w, h);
  return f;
}
