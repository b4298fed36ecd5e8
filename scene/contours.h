#pragma once
// Equipotentials of a scene on its plane (the plane through the charges' centre with the
// field's plane normal): the levels, evenly spaced between robust limits of the potential
// over the square shown, and each level's contours as polylines. Marching squares on a grid
// finds the cells a level crosses; each crossing is then refined along its grid edge on the
// exact potential, so every vertex lies on its level to a millionth of the levels' range.

#include <cstdint>
#include <vector>

#include "base/records.h"
#include "scene/scene_file.h"

struct Equipotential {
  double level = 0;             // the potential along it
  std::vector<Vector3> points;  // a polyline; closed when the last point is the first
};

// The square of the plane the contours cover: centre +- half along u and v.
struct ContourSquare {
  Vector3 centre;
  double half = 1;      // metres
  int32_t cells = 240;  // grid cells along each side
};

// The N levels for the square: the potential sampled over the grid, limits at the 10th and
// 90th percentiles; for a neutral scene (charges summing to 0) the limits are -L and L with
// L the 90th percentile of |V|, and 0 is one of the levels.
std::vector<double> EquipotentialLevels(const Scene& setup, const ContourSquare& square, int32_t n);

// Every contour of every level, level by level in rising order.
std::vector<Equipotential> TraceEquipotentials(const Scene& setup, const ContourSquare& square);

// The range the vertices are held to: the highest level less the lowest (1 for one level).
double LevelRange(const std::vector<double>& levels);
