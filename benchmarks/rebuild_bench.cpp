// The scene rebuild of each program beside its floor: the field evaluations that no
// rebuild of that scene can avoid.
//
//   rebuild/<program>            the program's start-up scene, built as at start-up
//   rebuild/flyview-c-finest     flyview-c's scene at the finest step its slider offers
//   stepfloor/<program>          the same walks through the field, evaluation for
//                                evaluation with the tracer's arithmetic, storing nothing
//                                (flyview-d: the test curve's positions, storing nothing)

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/vectors.h"
#include "program_table/program_table.h"
#include "program_table/slider_mapping.h"
#include "program_table/start_state.h"
#include "scene/layouts.h"
#include "scene/tracer.h"

namespace {

struct RebuildCase {
  std::string Name;  // after "rebuild/" and "stepfloor/"
  const ProgramVariant* Program;
  double Step;
  double Power;
};

std::vector<RebuildCase> Cases() {
  std::vector<RebuildCase> cases;
  for (const ProgramVariant* program : kAllPrograms) {
    const StartupSettings s = StartupSettingsFor(*program);
    cases.push_back({std::string(program->Name), program, s.IntegStep, s.FallDownPower});
  }
  const StartupSettings c = StartupSettingsFor(kFlyviewC);
  cases.push_back(
      {"flyview-c-finest", &kFlyviewC, SliderValue(kIntegStepSlider, kBarMin), c.FallDownPower});
  return cases;
}

// The working copies the tracer takes of the charges, signs turned as it turns them.
struct FieldCopies {
  std::vector<Vector3> at;
  std::vector<double> q;
};

FieldCopies CopyCharges(const ChargeArray& charges) {
  FieldCopies f;
  double total = 0;
  for (const FieldCharge& c : charges) {
    f.at.push_back(c.Position);
    f.q.push_back(c.Charge);
    total = total + c.Charge;
  }
  if (total < 0)
    for (double& q : f.q) q = -q;
  return f;
}

// One line's walk: the tracer's loop with its stop rules, without the points. Returns the
// number of field evaluations; end receives the last position.
int64_t WalkLine(const FieldCopies& f, double p, double s, Vector3 start, Vector3& end) {
  const size_t n = f.at.size();
  double x = start.x, y = start.y, z = start.z;
  int64_t evaluations = 0;
  int steps = 0;
  bool stop = false;
  for (;;) {
    double fx = 0, fy = 0, fz = 0;
    ++evaluations;
    for (size_t k = 0; k < n; ++k) {
      const double dx = x - f.at[k].x;
      const double dy = y - f.at[k].y;
      const double dz = z - f.at[k].z;
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (r < s) {
        stop = true;
        continue;
      }
      const double g = f.q[k] / std::pow(r, p + 1);
      fx = fx + dx * g;
      fy = fy + dy * g;
      fz = fz + dz * g;
    }
    const double sq = fx * fx + fy * fy + fz * fz;
    if (sq == 0) break;
    const double k = s / std::sqrt(sq);
    x = x + fx * k;
    y = y + fy * k;
    z = z + fz * k;
    ++steps;
    if (stop) break;
    if (!(steps <= kTraceStepLimit)) break;
  }
  end = {x, y, z};
  return evaluations;
}

// Every walk of the scene's 90 lines; returns the evaluations and folds the ends into sink.
int64_t WalkScene(const FieldCopies& f, double power, double step, double pi, double& sink) {
  int64_t evaluations = 0;
  for (double lift : kRingLifts) {
    for (int i = 0; i < kSeedsPerRing; ++i) {
      Vector3 end;
      evaluations += WalkLine(f, power, step, FieldLineSeed(lift, i, step, pi), end);
      sink = sink + end.x + end.y + end.z;
    }
  }
  return evaluations;
}

// The test curve's positions, computed as the layout computes them.
double WalkTestCurve(double pi) {
  double sink = 0;
  for (int i = 0; i < kTestCurvePoints; ++i) {
    const double t = i / 1000.0;
    Vector3 v{std::sin(t), std::cos(3 * t), std::sin(2 * pi * std::sin(2 * t))};
    VecNormalize(v);
    sink = sink + v.x * 0.1 + v.y * 0.1 + v.z * 0.1;
  }
  return sink;
}

void BM_Rebuild(benchmark::State& state, RebuildCase c) {
  PointArray points;
  ChargeArray charges;
  for (auto _ : state) {
    BuildScene(*c.Program, c.Step, c.Power, points, charges);
    benchmark::DoNotOptimize(points.data());
    benchmark::ClobberMemory();
  }
  state.counters["points"] = double(points.size());
}

void BM_StepFloor(benchmark::State& state, RebuildCase c) {
  const double pi = ComputePi();
  PointArray points;
  ChargeArray charges;
  BuildScene(*c.Program, c.Step, c.Power, points, charges);
  int64_t evaluations = 0;
  switch (c.Program->Scene.Kind) {
    case SceneKind::FieldLines: {
      const FieldCopies f = CopyCharges(charges);
      double sink = 0;
      for (auto _ : state) {
        evaluations = WalkScene(f, c.Power, c.Step, pi, sink);
        benchmark::DoNotOptimize(sink);
      }
      // Each traced point took one evaluation; a line that met a zero field took one more.
      const int64_t traced = int64_t(points.size()) - 2;
      if (evaluations < traced || evaluations > traced + 90)
        state.SkipWithError("the walks are not the scene's lines");
      break;
    }
    case SceneKind::TestCurve:
      for (auto _ : state) benchmark::DoNotOptimize(WalkTestCurve(pi));
      evaluations = kTestCurvePoints;
      break;
  }
  state.counters["evaluations"] = double(evaluations);
  state.counters["points"] = double(points.size());
}

const bool kRegistered = [] {
  for (const RebuildCase& c : Cases()) {
    benchmark::RegisterBenchmark(("rebuild/" + c.Name).c_str(), BM_Rebuild, c)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("stepfloor/" + c.Name).c_str(), BM_StepFloor, c)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
