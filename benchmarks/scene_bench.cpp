// The trace of each preset scene file (scenes/*.toml) on one thread and on every core,
// beside its floor: the field evaluations that no trace of that scene can avoid.
//
//   rebuild-scene/<preset>/1    TraceScene on one thread: the cloud, the lines' records,
//                               the strengths (and their colours where the scene asks)
//   rebuild-scene/<preset>/all  the same on every core
//   fieldfloor/<preset>         on one thread, the field sums a trace of the scene makes
//                               per point of its lines, one for the viewers' tracer, four
//                               for the fourth-order one, at positions along the lines,
//                               storing nothing
//
// The ratio of a trace to its floor reads as the tracer's efficiency; the one-thread time
// over the all-core time is the parallel speed-up (scripts/bench_ratios.py prints both).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/processors.h"
#include "scene/field_kernel.h"
#include "scene/field_sum.h"
#include "scene/line_tracer.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

namespace {

struct Preset {
  std::string Name;  // the file's stem
  Scene Setup;
};

// The presets in the order of their names; a file the reader refuses is reported and left out.
std::vector<Preset> Presets() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(FIELDBENCH_SCENES_DIR, error))
    if (entry.path().extension() == ".toml") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<Preset> presets;
  for (const std::filesystem::path& file : files) {
    SceneResult read = ReadSceneFile(file.string());
    if (const SceneError* e = std::get_if<SceneError>(&read)) {
      std::fprintf(stderr, "fieldbench: %s\n", e->Describe().c_str());
      continue;
    }
    presets.push_back({file.stem().string(), std::get<Scene>(std::move(read))});
  }
  return presets;
}

// The field sums a trace makes for each point of its lines.
int EvaluationsPerPoint(const Scene& setup) {
  return setup.field.integrator == Integrator::Rk4 ? 4 : 1;
}

// Where the floor sums the field: for the viewers' tracer each line point, for the
// fourth-order one each point, twice the midpoint to the next point of its line, and that
// next point (the last point of a line stands in for its next), as the stages lie.
std::vector<Vector3> FloorPositions(const Scene& setup, const Trace& scene) {
  std::vector<Vector3> at;
  const bool rk4 = EvaluationsPerPoint(setup) == 4;
  for (const TracedLine& line : scene.lines)
    for (size_t i = line.first; i < line.first + line.count; ++i) {
      const Vector3 p = scene.points[i].Position;
      if (!rk4) {
        at.push_back(p);
        continue;
      }
      const Vector3 next = i + 1 < line.first + line.count ? scene.points[i + 1].Position : p;
      const Vector3 mid{p.x + (next.x - p.x) / 2, p.y + (next.y - p.y) / 2,
                        p.z + (next.z - p.z) / 2};
      at.insert(at.end(), {p, mid, mid, next});
    }
  return at;
}

void BM_RebuildScene(benchmark::State& state, const Preset* preset, int threads) {
  Trace scene;
  for (auto _ : state) {
    TraceScene(preset->Setup, threads, scene);
    benchmark::DoNotOptimize(scene.points.data());
    benchmark::ClobberMemory();
  }
  size_t longest = 0;
  for (const TracedLine& line : scene.lines) longest = std::max(longest, line.count);
  state.counters["points"] = double(scene.points.size());
  state.counters["lines"] = double(scene.lines.size());
  state.counters["longest"] = double(longest);  // the points of the longest line
  state.counters["threads"] = double(threads > 0 ? threads : UsableProcessors());
}

void BM_FieldFloor(benchmark::State& state, const Preset* preset) {
  Trace scene;
  TraceScene(preset->Setup, 1, scene);
  const std::vector<Vector3> positions = FloorPositions(preset->Setup, scene);
  const TraceSources sources = MakeTraceSources(preset->Setup);
  const Vector3* at = sources.at.data();
  const double* q = sources.q.data();
  const size_t n = sources.at.size();
  const double power = sources.power;
  for (auto _ : state) {
    double sink = 0;
    for (const Vector3& p : positions) {
      const Vector3 f = sources.viewersArithmetic
                            ? SumField(at, q, n, power, p.x, p.y, p.z, 0, [](size_t, double) {})
                            : KernelField(sources.lanes, p);
      sink = sink + f.x + f.y + f.z;
    }
    benchmark::DoNotOptimize(sink);
  }
  state.counters["evaluations"] = double(positions.size());
  state.counters["points"] = double(scene.points.size());
  state.counters["lines"] = double(scene.lines.size());
}

const bool kRegistered = [] {
  static const std::vector<Preset> presets = Presets();
  for (const Preset& preset : presets) {
    for (int threads : {1, 0}) {
      const std::string name = "rebuild-scene/" + preset.Name + "/" + (threads == 1 ? "1" : "all");
      benchmark::RegisterBenchmark(name.c_str(), BM_RebuildScene, &preset, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    benchmark::RegisterBenchmark(("fieldfloor/" + preset.Name).c_str(), BM_FieldFloor, &preset)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
