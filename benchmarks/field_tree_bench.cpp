// The tree against the direct sum, per evaluation on one thread, at power 2: n random
// charges of both signs in a cube, or a neutral cubic lattice of alternating charges, the
// field at 64 points within the charges per iteration. The counter per_eval is one
// evaluation's time; lanes, cells and visits are the tree's work per evaluation; pays is 1
// where TreePays chooses the tree. The crossover is the n where tree/<n>/<accuracy> falls
// below direct/<n>.
//
//   fieldtree/direct/<n>              KernelField over all n charges
//   fieldtree/tree/<n>/<accuracy>     TreeField, the tree made once outside the timing
//   fieldtree/lattice<m>/direct, fieldtree/lattice<m>/tree/<accuracy>   the same on m^3 charges

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scene/field_kernel.h"
#include "scene/field_tree.h"

namespace {

constexpr size_t kPoints = 64;

struct Setting {
  std::vector<Vector3> at;
  std::vector<double> q;
  std::vector<Vector3> points;
  ChargeLanes lanes;
  std::map<double, std::unique_ptr<FieldTree>> trees;
};

// n random charges (lattice 0), or the lattice of side m (n 0), in [-1, 1]^3.
Setting& TheSetting(size_t n, int m) {
  static std::map<std::pair<size_t, int>, std::unique_ptr<Setting>> settings;
  std::unique_ptr<Setting>& s = settings[{n, m}];
  if (s) return *s;
  s = std::make_unique<Setting>();
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> place(-1, 1), size(0.1, 2);
  if (m > 0) {
    const double a = 2.0 / m;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j)
        for (int k = 0; k < m; ++k) {
          s->at.push_back({-1 + a * (i + 0.5), -1 + a * (j + 0.5), -1 + a * (k + 0.5)});
          s->q.push_back((i + j + k) % 2 == 0 ? 1 : -1);
        }
  } else {
    for (size_t k = 0; k < n; ++k) {
      s->at.push_back({place(rng), place(rng), place(rng)});
      s->q.push_back(k % 2 == 0 ? size(rng) : -size(rng));
    }
  }
  for (size_t i = 0; i < kPoints; ++i)
    s->points.push_back({place(rng) * 0.99, place(rng) * 0.99, place(rng) * 0.99});
  s->lanes = MakeChargeLanes(s->at.data(), s->q.data(), s->at.size(), 2);
  return *s;
}

const FieldTree& TheTree(Setting& s, double accuracy) {
  std::unique_ptr<FieldTree>& t = s.trees[accuracy];
  if (!t)
    t = std::make_unique<FieldTree>(
        MakeFieldTree(s.at.data(), s.q.data(), s.at.size(), 2, accuracy, 0.01));
  return *t;
}

void PerEvaluation(benchmark::State& state) {
  state.counters["per_eval"] = benchmark::Counter(
      double(kPoints), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Direct(benchmark::State& state, size_t n, int m) {
  Setting& s = TheSetting(n, m);
  for (auto _ : state) {
    double sink = 0;
    for (const Vector3& p : s.points) {
      const Vector3 f = KernelField(s.lanes, p);
      sink = sink + f.x + f.y + f.z;
    }
    benchmark::DoNotOptimize(sink);
  }
  PerEvaluation(state);
}

void BM_Tree(benchmark::State& state, size_t n, int m, double accuracy) {
  Setting& s = TheSetting(n, m);
  const FieldTree& tree = TheTree(s, accuracy);
  for (auto _ : state) {
    double sink = 0;
    for (const Vector3& p : s.points) {
      const Vector3 f = TreeField(tree, p);
      sink = sink + f.x + f.y + f.z;
    }
    benchmark::DoNotOptimize(sink);
  }
  PerEvaluation(state);
  TreeWork total;
  for (const Vector3& p : s.points) {
    const TreeWork w = TreeWorkAt(tree, p);
    total.lanes += w.lanes;
    total.cells += w.cells;
    total.visits += w.visits;
  }
  state.counters["lanes"] = double(total.lanes) / kPoints;
  state.counters["cells"] = double(total.cells) / kPoints;
  state.counters["visits"] = double(total.visits) / kPoints;
  state.counters["pays"] = TreePays(tree) ? 1 : 0;
}

const bool kRegistered = [] {
  const std::pair<const char*, double> accuracies[] = {
      {"1e-6", 1e-6}, {"1e-3", 1e-3}, {"1e-2", 1e-2}};
  for (size_t n : {1000, 2000, 5000, 10000, 20000, 50000, 100000}) {
    const std::string row = "fieldtree/direct/" + std::to_string(n);
    benchmark::RegisterBenchmark(row.c_str(), BM_Direct, n, 0);
    for (const auto& [name, accuracy] : accuracies) {
      const std::string tree_row = "fieldtree/tree/" + std::to_string(n) + "/" + name;
      benchmark::RegisterBenchmark(tree_row.c_str(), BM_Tree, n, 0, accuracy);
    }
  }
  benchmark::RegisterBenchmark("fieldtree/lattice46/direct", BM_Direct, 0, 46);
  for (const auto& [name, accuracy] : accuracies) {
    const std::string tree_row = std::string("fieldtree/lattice46/tree/") + name;
    benchmark::RegisterBenchmark(tree_row.c_str(), BM_Tree, 0, 46, accuracy);
  }
  return true;
}();

}  // namespace
