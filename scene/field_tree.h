#pragma once
// The field of many charges by a tree (Barnes and Hut's octree, each cell's expansion to the
// quadrupole), with a guaranteed bound on the error of every evaluation:
//
//   |E_tree(p) - E(p)| <= accuracy * S(p),   S(p) = sum over the charges of |q_k| / |p - x_k|^power
//
// (beyond the rounding of the sums themselves). S is the sum of the terms' magnitudes, so
// the bound holds for any signs, a neutral lattice too; relative to |E| no bound can hold
// where the field nearly vanishes.
//
// Why it holds. A cell's charges lie within rho of its centre c; the point is at R = |p - c|,
// h = rho / R. The field of one charge, q (D - s) / |D - s|^(power + 1) with D = p - c and s its
// offset from c, is a power series in s whose terms of degree n are, by Gegenbauer's expansion
// of |D - s|^-(power + 1) and |C_n^l(x)| <= C_n^l(1), at most
//   |q| R^-power (A_n + A_(n-1)) h^n,   A_n = (power + 1)(power + 2)...(power + n) / n!.
// The expansion keeps degrees 0, 1 and 2, so it misses at most
//   |q| R^-power G(h),   G(h) = T_2(h) + h T_1(h),   T_N(h) = sum over n > N of A_n h^n,
// while the charge's own term is at least |q| (R (1 + h))^-power. A cell is taken whole only when
// G(h) (1 + h)^power <= accuracy, so its error is at most accuracy times its share of S; every
// other cell is opened, and the leaves are summed exactly by the field kernel (field_kernel.h).
// The largest such h is acceptRatio; at power 2 and accuracy 1e-6 it is 0.0039, a strict
// criterion: the tree pays only for many charges (TreePays).
//
// The sum is deterministic (one order of cells for a point, the kernel's order within a leaf)
// and uses the kernel's exactly rounded powers, so every path and the page give the same bits.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/records.h"
#include "scene/field_kernel.h"

struct FieldTreeNode {
  Vector3 centre;       // the expansion's centre: the middle of the charges' bounding box
  double radius = 0;    // the farthest charge from the centre
  double m0 = 0;        // sum of q
  Vector3 m1;           // sum of q u, u = centre - x
  double m2[6] = {};    // sum of q u u: xx, yy, zz, xy, xz, yz
  double smallest = 0;  // the least radius of the cells of 8 charges or more within this one
  uint32_t begin = 0;   // the cell's lanes in tree order, multiples of four
  uint32_t end = 0;
  uint32_t firstChild = 0;
  uint32_t children = 0;  // 0: a leaf, summed by the kernel
};

struct FieldTree {
  ChargeLanes lanes;                 // in tree order, each leaf padded to a multiple of four
  std::vector<int32_t> original;     // each lane's charge in the caller's order; -1 for padding
  std::vector<FieldTreeNode> nodes;  // nodes[0] is the root; a node's children are adjacent
  double power = 2;
  double accuracy = 0;
  double acceptRatio = 0;  // a cell is taken whole when radius <= acceptRatio * R
  double skip = 0;         // charges nearer than skip are told (near), never inside a whole cell
  double nearBelow = 0;    // NearSquare(skip)
  size_t n = 0;            // the charges
};

// The charges per leaf at most.
inline constexpr size_t kTreeLeafCharges = 32;

// G(h) (1 + h)^power, the bound on a cell's error relative to its share of S; and the largest
// h whose bound is at most accuracy.
double TreeRemainderBound(double power, double h);
double TreeAcceptRatio(double power, double accuracy);

// The tree of the n charges at at[k] with strengths q[k], for accuracy > 0 and skip >= 0.
FieldTree MakeFieldTree(const Vector3* at, const double* q, size_t n, double power, double accuracy,
                        double skip);

// The field at p; near is set when some charge lies nearer than the tree's skip (its term is
// summed all the same), as KernelField's near with NearSquare(skip).
Vector3 TreeField(const FieldTree& tree, const Vector3& p, bool& near);
Vector3 TreeField(const FieldTree& tree, const Vector3& p);

// The charges nearer than the tree's skip to p, measured as ChargesBeyond measures them, in
// the caller's order.
struct TreeNearCharge {
  int32_t charge = 0;  // in the caller's order
  uint32_t lane = 0;
  double r = 0;
};
void TreeNear(const FieldTree& tree, const Vector3& p, std::vector<TreeNearCharge>& found);

// The field at p of every charge but those of left (from TreeNear).
Vector3 TreeFieldWithout(const FieldTree& tree, const Vector3& p,
                         const std::vector<TreeNearCharge>& left);

// The work of one evaluation at p, in the kernel's lanes and in cells taken whole.
struct TreeWork {
  size_t lanes = 0;
  size_t cells = 0;
  size_t visits = 0;
};
TreeWork TreeWorkAt(const FieldTree& tree, const Vector3& p);

// Whether the tree's sum is faster than the direct one, judged by its work at points a little
// off a sample of the charges, with the costs of a cell and a visit in kernel lanes measured
// by fieldbench (fieldtree/*).
inline constexpr double kTreeCellLanes = 8;
inline constexpr double kTreeVisitLanes = 10;
bool TreePays(const FieldTree& tree);

// The fewest charges for which a scene builds a tree at all; fewer always take the direct
// sum, so every scene below it keeps its bytes.
inline constexpr size_t kTreeMinCharges = 2000;
