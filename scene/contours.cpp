// Equipotentials by marching squares on a grid of the plane, each crossing refined along
// its edge on the exact potential, the cells' segments then joined into polylines.

#include "scene/contours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "scene/plane_seeding.h"
#include "scene/potential.h"

namespace {

// The grid of the square: (cells + 1)^2 points, u index fastest.
struct Grid {
  Vector3 origin;  // the corner at -half, -half
  Vector3 du, dv;  // one cell along u and along v
  int32_t cells = 0;
  std::vector<double> value;  // the potential at each point

  Vector3 At(double i, double j) const {
    return {origin.x + du.x * i + dv.x * j, origin.y + du.y * i + dv.y * j,
            origin.z + du.z * i + dv.z * j};
  }
  double Value(int32_t i, int32_t j) const { return value[size_t(j) * size_t(cells + 1) + i]; }
};

Grid MakeGrid(const Scene& setup, const ContourSquare& square) {
  const PlaneBasis b = PlaneBasisOf(setup.field.plane);
  Grid g;
  g.cells = square.cells;
  const double h = 2 * square.half / double(square.cells);
  g.du = {b.u.x * h, b.u.y * h, b.u.z * h};
  g.dv = {b.v.x * h, b.v.y * h, b.v.z * h};
  const Vector3& c = square.centre;
  const double s = square.half;
  g.origin = {c.x - (b.u.x + b.v.x) * s, c.y - (b.u.y + b.v.y) * s, c.z - (b.u.z + b.v.z) * s};
  g.value.resize(size_t(g.cells + 1) * size_t(g.cells + 1));
  for (int32_t j = 0; j <= g.cells; ++j)
    for (int32_t i = 0; i <= g.cells; ++i)
      g.value[size_t(j) * size_t(g.cells + 1) + i] =
          PotentialAt(setup.charges, setup.field.power, g.At(i, j));
  return g;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  const size_t at = size_t(double(values.size() - 1) * fraction);
  std::nth_element(values.begin(), values.begin() + ptrdiff_t(at), values.end());
  return values[at];
}

std::vector<double> Levels(const Scene& setup, const Grid& g, int32_t n) {
  std::vector<double> finite, magnitude;
  for (double v : g.value)
    if (std::isfinite(v)) {
      finite.push_back(v);
      magnitude.push_back(std::fabs(v));
    }
  double sum = 0, total = 0;
  for (const FieldCharge& c : setup.charges) {
    sum += c.Charge;
    total += std::fabs(c.Charge);
  }
  std::vector<double> levels;
  if (n <= 0 || finite.empty()) return levels;
  if (std::fabs(sum) <= 1e-12 * total) {
    // 0 and its multiples of a step, as many below as above (one more above for even n).
    const double limit = Percentile(magnitude, 0.9);
    const int32_t below = (n - 1) / 2, above = n - 1 - below;
    const double step = limit / double(std::max(above, 1));
    for (int32_t k = -below; k <= above; ++k) levels.push_back(double(k) * step);
    return levels;
  }
  const double lo = Percentile(finite, 0.1), hi = Percentile(finite, 0.9);
  for (int32_t k = 0; k < n; ++k) levels.push_back(lo + (hi - lo) * (double(k) + 0.5) / double(n));
  return levels;
}

// The point of the edge from a to b where the potential is level: regula falsi with the
// Illinois rule, falling back to halving; false when no point within tolerance is found.
bool Crossing(const Scene& setup, const Vector3& a, const Vector3& b, double fa, double fb,
              double level, double tolerance, Vector3& out) {
  auto at = [&](double t) -> Vector3 {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  };
  double t0 = 0, t1 = 1;
  double f0 = fa - level, f1 = fb - level;
  double best_t = std::fabs(f0) < std::fabs(f1) ? t0 : t1;
  double best = std::min(std::fabs(f0), std::fabs(f1));
  int side = 0;
  for (int k = 0; k < 200 && best > tolerance * 1e-3; ++k) {
    double t =
        (std::isfinite(f0) && std::isfinite(f1)) ? (t0 * f1 - t1 * f0) / (f1 - f0) : (t0 + t1) / 2;
    if (!(t > t0 && t < t1) || k % 4 == 3) t = (t0 + t1) / 2;  // keep the bracket shrinking
    const double f = PotentialAt(setup.charges, setup.field.power, at(t)) - level;
    if (!std::isfinite(f) && std::isnan(f)) return false;
    if (std::fabs(f) < best) {
      best = std::fabs(f);
      best_t = t;
    }
    if ((f < 0) == (f0 < 0)) {
      t0 = t;
      f0 = f;
      if (side == -1) f1 /= 2;
      side = -1;
    } else {
      t1 = t;
      f1 = f;
      if (side == 1) f0 /= 2;
      side = 1;
    }
    if (t1 - t0 < 1e-17) break;
  }
  out = at(best_t);
  return best <= tolerance;
}

// The contours of one level.
void LevelContours(const Scene& setup, const Grid& g, double level, double tolerance,
                   std::vector<Equipotential>& out) {
  const int32_t n = g.cells, side = n + 1;
  // Edge ids: 2 (j side + i) for the edge from (i, j) along u, + 1 for the one along v.
  auto h_edge = [side](int32_t i, int32_t j) { return 2 * (int64_t(j) * side + i); };
  auto v_edge = [side](int32_t i, int32_t j) { return 2 * (int64_t(j) * side + i) + 1; };
  auto in = [&](int32_t i, int32_t j) { return g.Value(i, j) >= level; };

  std::vector<std::pair<int64_t, int64_t>> segments;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) {
      const double va = g.Value(i, j), vb = g.Value(i + 1, j), vc = g.Value(i + 1, j + 1),
                   vd = g.Value(i, j + 1);
      if (std::isnan(va) || std::isnan(vb) || std::isnan(vc) || std::isnan(vd)) continue;
      const bool a = in(i, j), b = in(i + 1, j), c = in(i + 1, j + 1), d = in(i, j + 1);
      const int64_t bottom = h_edge(i, j), right = v_edge(i + 1, j), top = h_edge(i, j + 1),
                    left = v_edge(i, j);
      int64_t cut[4];
      int count = 0;
      if (a != b) cut[count++] = bottom;
      if (b != c) cut[count++] = right;
      if (c != d) cut[count++] = top;
      if (d != a) cut[count++] = left;
      if (count == 2) {
        segments.push_back({cut[0], cut[1]});
      } else if (count == 4) {
        // A saddle: the centre's side decides which corners are cut off.
        const double centre = (va + vb + vc + vd) / 4;
        if ((centre >= level) == a) {
          segments.push_back({bottom, right});
          segments.push_back({top, left});
        } else {
          segments.push_back({left, bottom});
          segments.push_back({right, top});
        }
      }
    }
  if (segments.empty()) return;

  // The crossing on each edge used, refined once.
  std::vector<int64_t> edges;
  for (const auto& [e0, e1] : segments) {
    edges.push_back(e0);
    edges.push_back(e1);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  auto index = [&edges](int64_t e) {
    return size_t(std::lower_bound(edges.begin(), edges.end(), e) - edges.begin());
  };
  std::vector<Vector3> point(edges.size());
  std::vector<bool> good(edges.size());
  for (size_t k = 0; k < edges.size(); ++k) {
    const int64_t cell = edges[k] / 2;
    const int32_t i = int32_t(cell % side), j = int32_t(cell / side);
    const bool along_u = edges[k] % 2 == 0;
    const int32_t i1 = along_u ? i + 1 : i, j1 = along_u ? j : j + 1;
    Vector3 p;
    good[k] = Crossing(setup, g.At(i, j), g.At(i1, j1), g.Value(i, j), g.Value(i1, j1), level,
                       tolerance, p);
    point[k] = p;
  }

  // Segments joined at their shared edges: each edge meets at most two of them.
  std::vector<int32_t> link(edges.size() * 2, -1);
  for (size_t s = 0; s < segments.size(); ++s)
    for (int64_t e : {segments[s].first, segments[s].second}) {
      const size_t k = index(e);
      link[2 * k + (link[2 * k] >= 0 ? 1 : 0)] = int32_t(s);
    }
  std::vector<bool> used(segments.size(), false);
  auto other_end = [&](size_t s, size_t k) {
    return index(segments[s].first) == k ? index(segments[s].second) : index(segments[s].first);
  };
  auto next_segment = [&](size_t k, size_t from) -> int32_t {
    for (int32_t s : {link[2 * k], link[2 * k + 1]})
      if (s >= 0 && size_t(s) != from && !used[size_t(s)]) return s;
    return -1;
  };
  auto emit = [&](std::vector<size_t>& chain) {
    // Bad crossings (none found within tolerance) split the polyline.
    Equipotential piece;
    piece.level = level;
    for (size_t k : chain) {
      if (good[k]) {
        piece.points.push_back(point[k]);
        continue;
      }
      if (piece.points.size() >= 2) out.push_back(piece);
      piece.points.clear();
    }
    if (piece.points.size() >= 2) out.push_back(std::move(piece));
  };
  // Open chains first (from an edge with one segment), then the closed loops.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t s0 = 0; s0 < segments.size(); ++s0) {
      if (used[s0]) continue;
      size_t start = index(segments[s0].first);
      if (pass == 0) {
        const bool open_first = link[2 * start + 1] < 0;
        const size_t second = index(segments[s0].second);
        if (!open_first && link[2 * second + 1] >= 0) continue;
        if (!open_first) start = second;
      }
      std::vector<size_t> chain{start};
      size_t s = s0, k = start;
      for (;;) {
        used[s] = true;
        k = other_end(s, k);
        chain.push_back(k);
        const int32_t next = next_segment(k, s);
        if (next < 0) break;
        s = size_t(next);
      }
      emit(chain);
    }
}

}  // namespace

std::vector<double> EquipotentialLevels(const Scene& setup, const ContourSquare& square,
                                        int32_t n) {
  return Levels(setup, MakeGrid(setup, square), n);
}

double LevelRange(const std::vector<double>& levels) {
  if (levels.size() < 2) return 1;
  return levels.back() - levels.front();
}

std::vector<Equipotential> TraceEquipotentials(const Scene& setup, const ContourSquare& square) {
  std::vector<Equipotential> contours;
  if (setup.field.equipotentials <= 0) return contours;
  const Grid g = MakeGrid(setup, square);
  const std::vector<double> levels = Levels(setup, g, setup.field.equipotentials);
  const double tolerance = 1e-6 * LevelRange(levels);
  for (double level : levels) LevelContours(setup, g, level, tolerance, contours);
  return contours;
}
