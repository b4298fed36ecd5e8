#include "scene/field_tree.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A padding charge's place, as the kernel's: its term is 0.
constexpr double kFarAway = 1e300;
// Nodes below the root at most: a cell this deep is a leaf whatever its charges.
constexpr int kMaxDepth = 48;
// The walk's stack: seven siblings wait on each level at most.
constexpr size_t kStackRoom = size_t(8) * (kMaxDepth + 2);

// T_N(h) = sum over n > N of A_n h^n, for h < 1.
double Tail(double power, int order, double h) {
  double a = 1, term_sum = 0;
  double hn = 1;
  for (int n = 1; n < 100000; ++n) {
    a = a * (power + n) / n;
    hn = hn * h;
    if (n <= order) continue;
    const double term = a * hn;
    term_sum += term;
    if (term < 1e-20 * term_sum) break;
  }
  return term_sum;
}

struct Builder {
  const Vector3* at;
  const double* q;
  std::vector<uint32_t> order;  // the charges being placed, by cell
  std::vector<Vector3> laneAt;
  std::vector<double> laneQ;
  FieldTree& tree;

  // Makes node i of the charges order[a, b).
  void Build(size_t i, size_t a, size_t b, int depth) {
    Vector3 lo = at[order[a]], hi = lo;
    for (size_t k = a; k < b; ++k) {
      const Vector3& x = at[order[k]];
      lo = {std::min(lo.x, x.x), std::min(lo.y, x.y), std::min(lo.z, x.z)};
      hi = {std::max(hi.x, x.x), std::max(hi.y, x.y), std::max(hi.z, x.z)};
    }
    const Vector3 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    // The moments about the centre, and the radius.
    FieldTreeNode node;
    node.centre = c;
    for (size_t k = a; k < b; ++k) {
      const Vector3& x = at[order[k]];
      const double s = q[order[k]];
      const double ux = c.x - x.x, uy = c.y - x.y, uz = c.z - x.z;
      node.radius = std::max(node.radius, std::sqrt(ux * ux + uy * uy + uz * uz));
      node.m0 += s;
      node.m1 = {node.m1.x + s * ux, node.m1.y + s * uy, node.m1.z + s * uz};
      node.m2[0] += s * ux * ux;
      node.m2[1] += s * uy * uy;
      node.m2[2] += s * uz * uz;
      node.m2[3] += s * ux * uy;
      node.m2[4] += s * ux * uz;
      node.m2[5] += s * uy * uz;
    }
    // A radius rounded down would weaken the bound: widen it by a few units of the last place.
    node.radius = node.radius * (1 + 1e-14);
    node.begin = uint32_t(laneQ.size());
    node.smallest = b - a >= 8 ? node.radius : __builtin_inf();
    const bool flat = lo.x == hi.x && lo.y == hi.y && lo.z == hi.z;
    if (b - a <= kTreeLeafCharges || depth >= kMaxDepth || flat) {
      // A leaf: its charges, padded to a multiple of four.
      for (size_t k = a; k < b; ++k) {
        laneAt.push_back(at[order[k]]);
        laneQ.push_back(q[order[k]]);
        tree.original.push_back(int32_t(order[k]));
      }
      while (laneQ.size() % 4 != 0) {
        laneAt.push_back({kFarAway, kFarAway, kFarAway});
        laneQ.push_back(0);
        tree.original.push_back(-1);
      }
      node.end = uint32_t(laneQ.size());
      tree.nodes[i] = node;
      return;
    }
    // Eight octants about the centre, in a stable order; the empty ones are left out.
    std::array<std::vector<uint32_t>, 8> part;
    for (size_t k = a; k < b; ++k) {
      const Vector3& x = at[order[k]];
      const int octant = (x.x > c.x ? 1 : 0) + (x.y > c.y ? 2 : 0) + (x.z > c.z ? 4 : 0);
      part[size_t(octant)].push_back(order[k]);
    }
    std::array<size_t, 9> from{};
    size_t put = a;
    for (size_t o = 0; o < 8; ++o) {
      from[o] = put;
      for (uint32_t k : part[o]) order[put++] = k;
    }
    from[8] = put;
    node.firstChild = uint32_t(tree.nodes.size());
    for (size_t o = 0; o < 8; ++o)
      if (!part[o].empty()) ++node.children;
    tree.nodes.resize(tree.nodes.size() + node.children);
    uint32_t child = node.firstChild;
    for (size_t o = 0; o < 8; ++o)
      if (!part[o].empty()) Build(child++, from[o], from[o + 1], depth + 1);
    node.end = uint32_t(laneQ.size());
    for (uint32_t k = 0; k < node.children; ++k)
      node.smallest = std::min(node.smallest, tree.nodes[node.firstChild + k].smallest);
    tree.nodes[i] = node;
  }
};

// The quadrupole expansion of a cell at D = p - centre, |D|^2 = r2 (see field_tree.h): with
// a = power + 1, b0 = r^-a, g1 = r^-(a + 2), g2 = r^-(a + 4),
//   E = D (b0 m0 - a g1 D.m1 + a (a + 2) / 2 g2 D.m2.D - a / 2 g1 tr m2) + b0 m1 - a g1 m2.D
Vector3 CellField(const FieldTree& tree, const FieldTreeNode& c, const Vector3& d, double r2) {
  const double a = tree.power + 1;
  const double b0 = KernelFactor(tree.lanes, r2);
  const double inverse = 1 / r2;
  const double g1 = b0 * inverse, g2 = g1 * inverse;
  const double* m2 = c.m2;
  const Vector3 m2d{m2[0] * d.x + m2[3] * d.y + m2[4] * d.z,
                    m2[3] * d.x + m2[1] * d.y + m2[5] * d.z,
                    m2[4] * d.x + m2[5] * d.y + m2[2] * d.z};
  const double dm1 = d.x * c.m1.x + d.y * c.m1.y + d.z * c.m1.z;
  const double dm2d = d.x * m2d.x + d.y * m2d.y + d.z * m2d.z;
  const double trace = m2[0] + m2[1] + m2[2];
  const double radial = b0 * c.m0 - a * g1 * dm1 + a * (a + 2) / 2 * g2 * dm2d - a / 2 * g1 * trace;
  const double ag1 = a * g1;
  return {d.x * radial + b0 * c.m1.x - ag1 * m2d.x, d.y * radial + b0 * c.m1.y - ag1 * m2d.y,
          d.z * radial + b0 * c.m1.z - ag1 * m2d.z};
}

bool HoldsLeftOut(const FieldTreeNode& c, const std::vector<TreeNearCharge>* left) {
  if (left == nullptr) return false;
  for (const TreeNearCharge& k : *left)
    if (k.lane >= c.begin && k.lane < c.end) return true;
  return false;
}

// Whether the cell may be taken whole from a point at distance R of its centre:
// within the accepted ratio, and with no charge of it within the skip.
bool Whole(const FieldTree& tree, const FieldTreeNode& c, double R) {
  return c.radius <= tree.acceptRatio * R &&
         R - c.radius > tree.skip * (1 + 1e-9) + 1e-12 * (R + c.radius);
}

// The field at p: cells taken whole or opened, leaves summed by the kernel; left, when given,
// are the lanes left out. Work counts what was done when asked.
Vector3 Walk(const FieldTree& tree, const Vector3& p, const std::vector<TreeNearCharge>* left,
             bool& near, TreeWork* work) {
  near = false;
  double fx = 0, fy = 0, fz = 0;
  std::array<uint32_t, kStackRoom> stack;
  size_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const FieldTreeNode& c = tree.nodes[stack[--top]];
    if (work) ++work->visits;
    const Vector3 d{p.x - c.centre.x, p.y - c.centre.y, p.z - c.centre.z};
    const double r2 = d.x * d.x + d.y * d.y + d.z * d.z;
    const double R = std::sqrt(r2);
    const bool held = HoldsLeftOut(c, left);
    if (!held && Whole(tree, c, R)) {
      const Vector3 f = CellField(tree, c, d, r2);
      fx += f.x;
      fy += f.y;
      fz += f.z;
      if (work) ++work->cells;
      continue;
    }
    // No cell within this one could be taken whole: all its lanes at once.
    if (!held && c.children > 0 && c.smallest > tree.acceptRatio * (R + c.radius)) {
      bool close = false;
      const Vector3 f = KernelFieldRange(tree.lanes, c.begin, c.end, p, tree.nearBelow, close);
      near = near || close;
      fx += f.x;
      fy += f.y;
      fz += f.z;
      if (work) work->lanes += c.end - c.begin;
      continue;
    }
    if (c.children == 0) {
      Vector3 f;
      if (!held) {
        bool close = false;
        f = KernelFieldRange(tree.lanes, c.begin, c.end, p, tree.nearBelow, close);
        near = near || close;
      } else {
        // The leaf's charges but the ones left out, as lanes of their own.
        std::vector<Vector3> at;
        std::vector<double> q;
        for (uint32_t k = c.begin; k < c.end; ++k) {
          if (tree.original[k] < 0) continue;
          bool out = false;
          for (const TreeNearCharge& l : *left) out = out || l.lane == k;
          if (out) continue;
          at.push_back({tree.lanes.x[k], tree.lanes.y[k], tree.lanes.z[k]});
          q.push_back(tree.lanes.q[k]);
        }
        f = KernelField(MakeChargeLanes(at.data(), q.data(), at.size(), tree.power), p);
      }
      fx += f.x;
      fy += f.y;
      fz += f.z;
      if (work) work->lanes += c.end - c.begin;
      continue;
    }
    // The children, the first on top.
    for (uint32_t k = c.children; k > 0; --k) stack[top++] = c.firstChild + k - 1;
  }
  return {fx, fy, fz};
}

}  // namespace

double TreeRemainderBound(double power, double h) {
  if (!(h > 0)) return 0;
  if (!(h < 1)) return __builtin_inf();
  return (Tail(power, 2, h) + h * Tail(power, 1, h)) * std::pow(1 + h, power);
}

double TreeAcceptRatio(double power, double accuracy) {
  if (!(accuracy > 0)) return 0;
  // The bound grows with h from 0 at h = 0: bisect for the largest h within accuracy.
  double lo = 0, hi = 0.999;
  if (TreeRemainderBound(power, hi) <= accuracy) return hi;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (TreeRemainderBound(power, mid) <= accuracy ? lo : hi) = mid;
  }
  return lo;
}

FieldTree MakeFieldTree(const Vector3* at, const double* q, size_t n, double power, double accuracy,
                        double skip) {
  FieldTree tree;
  tree.power = power;
  tree.accuracy = accuracy;
  tree.acceptRatio = TreeAcceptRatio(power, accuracy);
  tree.skip = skip;
  tree.nearBelow = NearSquare(skip);
  tree.n = n;
  if (n == 0) {
    tree.lanes = MakeChargeLanes(nullptr, nullptr, 0, power);
    return tree;
  }
  Builder b{at, q, {}, {}, {}, tree};
  b.order.resize(n);
  for (size_t k = 0; k < n; ++k) b.order[k] = uint32_t(k);
  tree.nodes.resize(1);
  b.Build(0, 0, n, 0);
  tree.lanes = MakeChargeLanes(b.laneAt.data(), b.laneQ.data(), b.laneQ.size(), power);
  return tree;
}

Vector3 TreeField(const FieldTree& tree, const Vector3& p, bool& near) {
  return Walk(tree, p, nullptr, near, nullptr);
}

Vector3 TreeField(const FieldTree& tree, const Vector3& p) {
  bool near = false;
  return Walk(tree, p, nullptr, near, nullptr);
}

void TreeNear(const FieldTree& tree, const Vector3& p, std::vector<TreeNearCharge>& found) {
  found.clear();
  if (tree.nodes.empty()) return;
  std::array<uint32_t, kStackRoom> stack;
  size_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const FieldTreeNode& c = tree.nodes[stack[--top]];
    const double dx = p.x - c.centre.x, dy = p.y - c.centre.y, dz = p.z - c.centre.z;
    const double R = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (R - c.radius > tree.skip * (1 + 1e-9) + 1e-12 * (R + c.radius)) continue;
    if (c.children == 0) {
      for (uint32_t k = c.begin; k < c.end; ++k) {
        if (tree.original[k] < 0) continue;
        const double ex = p.x - tree.lanes.x[k], ey = p.y - tree.lanes.y[k],
                     ez = p.z - tree.lanes.z[k];
        const double r = std::sqrt(ex * ex + ey * ey + ez * ez);
        if (r < tree.skip) found.push_back({tree.original[k], k, r});
      }
      continue;
    }
    for (uint32_t k = c.children; k > 0; --k) stack[top++] = c.firstChild + k - 1;
  }
  std::sort(found.begin(), found.end(),
            [](const TreeNearCharge& a, const TreeNearCharge& b) { return a.charge < b.charge; });
}

Vector3 TreeFieldWithout(const FieldTree& tree, const Vector3& p,
                         const std::vector<TreeNearCharge>& left) {
  bool near = false;
  return Walk(tree, p, &left, near, nullptr);
}

TreeWork TreeWorkAt(const FieldTree& tree, const Vector3& p) {
  TreeWork work;
  bool near = false;
  Walk(tree, p, nullptr, near, &work);
  return work;
}

bool TreePays(const FieldTree& tree) {
  if (tree.n == 0) return false;
  // Points half a mean spacing off 64 charges spread over the file, in turning directions.
  const FieldTreeNode& root = tree.nodes[0];
  const double side = 2 * root.radius;
  const double spacing = side / std::cbrt(double(tree.n));
  std::vector<uint32_t> real;
  for (uint32_t k = 0; k < tree.original.size(); ++k)
    if (tree.original[k] >= 0) real.push_back(k);
  constexpr size_t kSamples = 64;
  double tree_lanes = 0;
  for (size_t i = 0; i < kSamples; ++i) {
    const uint32_t k = real[i * real.size() / kSamples];
    const double turn = 2.399963229728653 * double(i);  // the golden angle
    const double z = 1 - 2 * (double(i) + 0.5) / kSamples;
    const double ring = std::sqrt(1 - z * z);
    const Vector3 p{tree.lanes.x[k] + spacing / 2 * ring * std::cos(turn),
                    tree.lanes.y[k] + spacing / 2 * ring * std::sin(turn),
                    tree.lanes.z[k] + spacing / 2 * z};
    const TreeWork w = TreeWorkAt(tree, p);
    tree_lanes +=
        double(w.lanes) + kTreeCellLanes * double(w.cells) + kTreeVisitLanes * double(w.visits);
  }
  const size_t padded = (tree.n + 3) / 4 * 4;  // the direct sum's lanes
  const double direct_lanes = double(padded);
  return tree_lanes / kSamples < direct_lanes;
}
