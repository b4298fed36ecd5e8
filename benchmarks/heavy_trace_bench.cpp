// The heavy scene of benchmarks/scenes/cube_of_eight.toml (eight charges on a cube, step
// 0.001, fourth order, 2440 lines, 855 921 points) traced on 1, 4, 8 and every usable
// thread, as the tool's trace streams it and as TraceScene keeps it:
//
//   heavytrace/lines/<threads>  TraceLines, each line handed to a taker that reads it
//   heavytrace/scene/<threads>  TraceScene: the whole cloud joined in seed order
//
// The one-thread time over a row's is its parallel speed-up.

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <variant>

#include "base/processors.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

namespace {

const Scene* HeavyScene() {
  static const Scene* scene = [] {
    SceneResult read = ReadSceneFile(std::string(FIELDBENCH_HEAVY_SCENE));
    if (std::holds_alternative<SceneError>(read)) return static_cast<Scene*>(nullptr);
    return new Scene(std::get<Scene>(std::move(read)));
  }();
  return scene;
}

int ThreadsOf(int threads) { return threads > 0 ? threads : UsableProcessors(); }

void BM_HeavyLines(benchmark::State& state, int threads) {
  const Scene* setup = HeavyScene();
  if (!setup) {
    state.SkipWithError("the heavy scene could not be read");
    return;
  }
  std::atomic<size_t> points{0};
  for (auto _ : state) {
    points = 0;
    TraceLines(
        *setup, ThreadsOf(threads),
        [&](size_t, const TracedLine&, std::span<const TracePoint> line, std::span<const double>) {
          benchmark::DoNotOptimize(line.data());
          points.fetch_add(line.size(), std::memory_order_relaxed);
        });
  }
  state.counters["points"] = double(points.load());
  state.counters["threads"] = double(ThreadsOf(threads));
}

void BM_HeavyScene(benchmark::State& state, int threads) {
  const Scene* setup = HeavyScene();
  if (!setup) {
    state.SkipWithError("the heavy scene could not be read");
    return;
  }
  Trace scene;
  for (auto _ : state) {
    TraceScene(*setup, ThreadsOf(threads), scene);
    benchmark::DoNotOptimize(scene.points.data());
    benchmark::ClobberMemory();
  }
  state.counters["points"] = double(scene.points.size());
  state.counters["threads"] = double(ThreadsOf(threads));
}

const bool kRegistered = [] {
  for (int threads : {1, 4, 8, 0}) {
    const std::string count = threads > 0 ? std::to_string(threads) : std::string("all");
    benchmark::RegisterBenchmark(("heavytrace/lines/" + count).c_str(), BM_HeavyLines, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("heavytrace/scene/" + count).c_str(), BM_HeavyScene, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
