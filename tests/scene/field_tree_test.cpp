#include "scene/field_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scene/field_kernel.h"
#include "scene/line_tracer.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

namespace {

struct Charges {
  std::vector<Vector3> at;
  std::vector<double> q;
};

// n charges at random in the cube [-1, 1]^3, strengths of both signs from 0.1 to 2.
Charges RandomCharges(size_t n, uint64_t seed) {
  Charges c;
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> place(-1, 1), size(0.1, 2);
  for (size_t k = 0; k < n; ++k) {
    c.at.push_back({place(rng), place(rng), place(rng)});
    c.q.push_back(k % 2 == 0 ? size(rng) : -size(rng));
  }
  return c;
}

// A cube of side m of unit charges of alternating sign, spacing 2 / m: neutral for even m.
Charges Lattice(int m) {
  Charges c;
  const double a = 2.0 / m;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < m; ++k) {
        c.at.push_back({-1 + a * (i + 0.5), -1 + a * (j + 0.5), -1 + a * (k + 0.5)});
        c.q.push_back((i + j + k) % 2 == 0 ? 1 : -1);
      }
  return c;
}

// S(p) = the sum of |q| / r^power, the measure of the tree's bound.
double AbsoluteSum(const Charges& c, double power, const Vector3& p) {
  double s = 0;
  for (size_t k = 0; k < c.at.size(); ++k) {
    const double dx = p.x - c.at[k].x, dy = p.y - c.at[k].y, dz = p.z - c.at[k].z;
    s += std::fabs(c.q[k]) / std::pow(std::sqrt(dx * dx + dy * dy + dz * dz), power);
  }
  return s;
}

double Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vector3 Minus(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Points of three kinds: at random within the charges' cube, close to charges (from a
// thousandth to half of the mean spacing off them) and far from them (3 to 30 cube sides).
std::vector<Vector3> Probes(const Charges& c, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(-1, 1), fraction(0, 1);
  std::vector<Vector3> points;
  const double spacing = 2 / std::cbrt(double(c.at.size()));
  const auto direction = [&] {
    for (;;) {
      const Vector3 v{unit(rng), unit(rng), unit(rng)};
      const double l = Length(v);
      if (l > 0.1 && l < 1) return Vector3{v.x / l, v.y / l, v.z / l};
    }
  };
  for (int i = 0; i < 40; ++i) points.push_back({unit(rng), unit(rng), unit(rng)});
  for (int i = 0; i < 40; ++i) {
    const Vector3& x = c.at[size_t(fraction(rng) * double(c.at.size() - 1))];
    const double off = spacing * std::pow(10.0, -3 + 2.7 * fraction(rng));
    const Vector3 u = direction();
    points.push_back({x.x + off * u.x, x.y + off * u.y, x.z + off * u.z});
  }
  for (int i = 0; i < 20; ++i) {
    const Vector3 u = direction();
    const double r = 6 * std::pow(10.0, fraction(rng));
    points.push_back({r * u.x, r * u.y, r * u.z});
  }
  return points;
}

struct BoundCase {
  const char* name;
  bool lattice;
  size_t n;  // random charges; the lattice's side for a lattice
  double power;
  double accuracy;
};

// Loose accuracies take many cells whole; the default one few, at these numbers of charges.
const BoundCase kBoundCases[] = {
    {"random5000_p2_1e-6", false, 5000, 2, 1e-6},
    {"random5000_p2_1e-2", false, 5000, 2, 1e-2},
    {"random20000_p3_1e-3", false, 20000, 3, 1e-3},
    {"random50000_p2_1e-4", false, 50000, 2, 1e-4},
    {"random50000_p2_5_1e-6", false, 50000, 2.5, 1e-6},
    {"random10000_p1_1e-3", false, 10000, 1, 1e-3},
    {"random10000_p2_3_1e-2", false, 10000, 2.3, 1e-2},
    {"lattice22_p2_1e-6", true, 22, 2, 1e-6},
    {"lattice22_p2_1e-2", true, 22, 2, 1e-2},
    {"lattice30_p2_1e-3", true, 30, 2, 1e-3},
    {"lattice30_p3_1e-6", true, 30, 3, 1e-6},
};

class TreeBound : public testing::TestWithParam<BoundCase> {};

// |tree - direct| <= accuracy S at every probe, with the direct sum's own rounding (a few
// units of 1e-16 of S per term's worth of cancellation) allowed on top.
TEST_P(TreeBound, WithinAccuracyOfTheSumOfMagnitudes) {
  const BoundCase& bc = GetParam();
  const Charges c = bc.lattice ? Lattice(int(bc.n)) : RandomCharges(bc.n, 7);
  const FieldTree tree =
      MakeFieldTree(c.at.data(), c.q.data(), c.at.size(), bc.power, bc.accuracy, 0);
  const ChargeLanes lanes = MakeChargeLanes(c.at.data(), c.q.data(), c.at.size(), bc.power);
  double worst_of_s = 0, worst_of_e = 0;
  size_t cells = 0;
  for (const Vector3& p : Probes(c, 11)) {
    const Vector3 direct = KernelField(lanes, p);
    const Vector3 treed = TreeField(tree, p);
    const double s = AbsoluteSum(c, bc.power, p);
    const double error = Length(Minus(treed, direct));
    EXPECT_LE(error, (bc.accuracy + 1e-13) * s) << "at " << p.x << ", " << p.y << ", " << p.z;
    worst_of_s = std::max(worst_of_s, error / s);
    worst_of_e = std::max(worst_of_e, error / Length(direct));
    cells += TreeWorkAt(tree, p).cells;
  }
  // Loose accuracies must take cells whole, or the expansions go untested.
  if (bc.accuracy >= 1e-3) {
    EXPECT_GT(cells, 0U);
  }
  RecordProperty("worst_error_of_s", std::to_string(worst_of_s));
  RecordProperty("worst_error_of_e", std::to_string(worst_of_e));
  std::printf("%s: worst |error| / S %.3g, / |E| %.3g, %zu cells taken whole\n", bc.name,
              worst_of_s, worst_of_e, cells);
}

INSTANTIATE_TEST_SUITE_P(FieldTree, TreeBound, testing::ValuesIn(kBoundCases),
                         [](const testing::TestParamInfo<BoundCase>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', 'm');
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(FieldTree, AcceptRatioMeetsItsBoundAndNoLargerOne) {
  for (double power : {1.0, 2.0, 2.5, 3.0, 7.0})
    for (double accuracy : {1e-9, 1e-6, 1e-3, 0.1}) {
      const double h = TreeAcceptRatio(power, accuracy);
      EXPECT_GT(h, 0);
      EXPECT_LE(TreeRemainderBound(power, h), accuracy);
      EXPECT_GT(TreeRemainderBound(power, h * 1.001), accuracy);
    }
  EXPECT_EQ(TreeAcceptRatio(2, 0), 0);
}

// The charges within the skip: the same flag as the kernel's, the same charges in the same
// order as ChargesBeyond, and the field without them within the bound of the kernel's.
TEST(FieldTree, NearChargesAsTheKernelFindsThem) {
  const Charges c = Lattice(20);
  const double skip = 0.02, accuracy = 1e-3;
  const FieldTree tree = MakeFieldTree(c.at.data(), c.q.data(), c.at.size(), 2, accuracy, skip);
  TraceSources sources;
  sources.at = c.at;
  sources.q = c.q;
  sources.power = 2;
  sources.lanes = MakeChargeLanes(c.at.data(), c.q.data(), c.at.size(), 2);
  int nears = 0;
  for (const Vector3& p : Probes(c, 3)) {
    bool kernel_near = false, tree_near = false;
    KernelField(sources.lanes, p, NearSquare(skip), kernel_near);
    TreeField(tree, p, tree_near);
    EXPECT_EQ(tree_near, kernel_near);
    std::vector<size_t> beyond_found;
    const ChargeLanes rest =
        ChargesBeyond(sources, p, skip, [&](size_t k, double) { beyond_found.push_back(k); });
    std::vector<TreeNearCharge> left;
    TreeNear(tree, p, left);
    ASSERT_EQ(left.size(), beyond_found.size());
    for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(size_t(left[i].charge), beyond_found[i]);
    if (left.empty()) continue;
    ++nears;
    Charges others;
    for (size_t k = 0; k < c.at.size(); ++k)
      if (std::none_of(left.begin(), left.end(),
                       [&](const TreeNearCharge& l) { return size_t(l.charge) == k; })) {
        others.at.push_back(c.at[k]);
        others.q.push_back(c.q[k]);
      }
    const double error = Length(Minus(TreeFieldWithout(tree, p, left), KernelField(rest, p)));
    EXPECT_LE(error, (accuracy + 1e-13) * AbsoluteSum(others, 2, p));
  }
  EXPECT_GT(nears, 5);
}

// A scene with many charges: accuracy 0 keeps the direct sum, bit for bit; a scene of fewer
// charges than the tree's least never builds one; an accuracy that lets the tree pay takes
// it.
TEST(FieldTree, TheSceneChoosesTheSum) {
  Scene setup;
  setup.field.integrator = Integrator::Rk4;
  const Charges c = Lattice(16);  // 4096 charges
  for (size_t k = 0; k < c.at.size(); ++k) setup.charges.push_back({c.at[k], c.q[k], kRed});
  setup.field.accuracy = 0;
  const TraceSources direct = MakeTraceSources(setup);
  EXPECT_EQ(direct.tree, nullptr);
  const ChargeLanes lanes = MakeChargeLanes(direct.at.data(), direct.q.data(), direct.at.size(), 2);
  for (const Vector3& p : Probes(c, 5)) {
    const double expected = Length(KernelField(lanes, p));
    const double strength = StrengthAt(direct, p);
    EXPECT_EQ(std::memcmp(&strength, &expected, sizeof strength), 0);
  }
  setup.field.accuracy = 0.1;
  setup.charges.resize(kTreeMinCharges - 1);
  EXPECT_EQ(MakeTraceSources(setup).tree, nullptr);
  setup.charges.clear();
  const Charges many = Lattice(40);  // 64 000 charges
  for (size_t k = 0; k < many.at.size(); ++k)
    setup.charges.push_back({many.at[k], many.q[k], kRed});
  EXPECT_NE(MakeTraceSources(setup).tree, nullptr);
  setup.field.integrator = Integrator::Euler;
  setup.field.seeding = Seeding::Rings;  // the viewers' arithmetic: never the tree
  EXPECT_EQ(MakeTraceSources(setup).tree, nullptr);
}

// A scene file with accuracy reads it; a scene of many charges traces on the tree, and its
// lines start as the direct sum's do.
TEST(FieldTree, ASceneWithAccuracyTraces) {
  SceneResult r = ParseSceneText(
      "[field]\naccuracy = 1e-4\nintegrator = \"rk4\"\n[[charge]]\nat = [0, 0, 0]\nq = 1\n",
      "t.toml");
  ASSERT_TRUE(std::holds_alternative<Scene>(r));
  EXPECT_EQ(std::get<Scene>(r).field.accuracy, 1e-4);
  SceneResult bad =
      ParseSceneText("[field]\naccuracy = -1\n[[charge]]\nat = [0, 0, 0]\nq = 1\n", "t.toml");
  ASSERT_TRUE(std::holds_alternative<SceneError>(bad));
  EXPECT_EQ(std::get<SceneError>(bad).Describe(),
            "t.toml:2:12: field.accuracy must be a relative error from 0 (the direct sum) to 0.1, "
            "not -1");

  Scene setup;
  setup.field.integrator = Integrator::Rk4;
  setup.field.step = 0.01;
  setup.field.lines = 1;
  setup.field.accuracy = 0.1;
  setup.field.bound = 3;
  Charges c = Lattice(40);
  for (size_t k = 0; k < c.at.size(); ++k)  // one charge seeds 4 lines, the others end them
    setup.charges.push_back({c.at[k], k == 0 ? 4 : -5e-5, kRed});
  const TraceSources sources = MakeTraceSources(setup);
  ASSERT_NE(sources.tree, nullptr);
  Trace treed;
  ASSERT_TRUE(TraceScene(setup, 2, treed));
  setup.field.accuracy = 0;
  Trace direct;
  ASSERT_TRUE(TraceScene(setup, 2, direct));
  ASSERT_FALSE(treed.points.empty());
  ASSERT_FALSE(direct.points.empty());
  ASSERT_EQ(treed.lineOf.size(), treed.points.size());
  EXPECT_EQ(*std::max_element(treed.lineOf.begin(), treed.lineOf.end()), 3);
  // The first points of each line agree to far below a step.
  for (int32_t line = 0; line < 4; ++line) {
    const auto first = [&](const Trace& t) {
      return t.points[size_t(std::find(t.lineOf.begin(), t.lineOf.end(), line) - t.lineOf.begin())]
          .Position;
    };
    EXPECT_LT(Length(Minus(first(treed), first(direct))), 1e-6);
  }
}

}  // namespace
