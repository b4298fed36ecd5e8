// The tracers side by side on the dipole at power 2, step 0.01, 900 lines of flux seeding,
// on one thread: the cost of one point of output under each integrator.
//
//   tracer-dipole/rk4        the classical fourth-order rule, one step a point
//   tracer-dipole/adaptive   Dormand-Prince 5(4) to the default tolerance, the points read
//                            from its dense output
//
// Each row's counter ns_per_point is the time per line point; adaptive over rk4 is the
// adaptive tracer's cost relative to the fourth-order one.

#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "scene/scene_file.h"
#include "scene/scene_trace.h"

namespace {

Scene Dipole(Integrator integrator) {
  SceneResult read = ParseSceneText(R"(
[field]
power = 2
step = 0.01
lines = 900
[[charge]]
at = [0.0, -0.1, 0.0]
q = 1
[[charge]]
at = [0.0, 0.1, 0.0]
q = -1
)",
                                    "dipole.toml");
  Scene setup = std::get<Scene>(std::move(read));
  setup.field.integrator = integrator;
  return setup;
}

void BM_TraceDipole(benchmark::State& state, Integrator integrator) {
  const Scene setup = Dipole(integrator);
  Trace scene;
  for (auto _ : state) {
    TraceScene(setup, 1, scene);
    benchmark::DoNotOptimize(scene.points.data());
    benchmark::ClobberMemory();
  }
  const double points = double(scene.points.size() - setup.charges.size());
  state.counters["points"] = points;
  state.counters["ns_per_point"] =
      benchmark::Counter(points * double(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool kRegistered = [] {
  for (Integrator integrator : {Integrator::Rk4, Integrator::Adaptive})
    benchmark::RegisterBenchmark(
        ("tracer-dipole/" + std::string(IntegratorName(integrator))).c_str(), BM_TraceDipole,
        integrator)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

}  // namespace
