#pragma once
// A scene's picture as a vector figure: the field lines and the equipotentials as paths,
// arrowheads as closed paths, the charges as circles, through the camera and projection of
// the raster picture (a point at pixel centre x, y lies at x + 1/2, y + 1/2 of the figure,
// whose w x h units are the picture's pixels). Paths of a 3D view come in pieces drawn far
// to near. Written as SVG (each element carrying its class: field-line, equipotential,
// arrow, charge; the overlay's text as <text> and its shapes in groups of the classes
// label, title, legend, colour-bar, scale-bar) or as PDF through cairo (its text too).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/overlays.h"
#include "raster/teaching_picture.h"
#include "scene/contours.h"
#include "scene/scene_trace.h"

struct FigurePath {
  const char* kind = "field-line";  // field-line, equipotential or arrow
  std::vector<std::pair<double, double>> points;
  bool closed = false;  // closed and filled (an arrowhead), or an open stroke
  RGBQUAD colour;
  double width = 1;  // of a stroke, units
  double depth = 1;  // of the piece, for the order far to near
};

struct FigureCircle {
  double x = 0, y = 0, r = 0;
  RGBQUAD fill, rim;
  double rimWidth = 1.5;
  double depth = 1;
};

struct VectorFigure {
  int32_t w = 0, h = 0;
  Paper paper = Paper::Black;
  std::vector<FigurePath> paths;      // in drawing order
  std::vector<FigureCircle> charges;  // drawn after the paths, far to near
  Overlay overlay;                    // drawn last: labels, title, legend, bars
};

// The points a field-line piece holds at most.
inline constexpr size_t kFigurePiecePoints = 24;

VectorFigure MakeVectorFigure(const Trace& scene, const std::vector<Equipotential>& contours,
                              const ChargeArray& charges, const ViewCamera& cam,
                              const TeachingStyle& teaching, int32_t w, int32_t h);

std::string EncodeSvgFigure(const VectorFigure& figure);
// Empty on failure.
std::string EncodePdfFigure(const VectorFigure& figure);
