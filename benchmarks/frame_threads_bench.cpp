// One frame of a cloud of 2 million points at 1920x1080 drawn on 1, 2, 4 and every usable
// thread (RenderState::Threads):
//
//   render2m/<renderer>/<camera>/<threads>
//
// The cloud is the dipole scene file's two charges with flux seeding: 2600 lines traced at
// a step of 1 mm, cut to its first 2 million points. Renderers: pixels-nearest (one pixel
// per point through the depth buffer) and discs (flyview-a's discs, the scene's own).
// Cameras: outside, the scene's start view from 2 m away (the whole cloud, small discs),
// and inside, among the lines near the positive charge looking along the charges' axis
// (discs up to the whole view). Each frame clears the surface first.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <variant>

#include "base/processors.h"
#include "raster/image.h"
#include "raster/renderer.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr double kPixelsPerUnit = 3779.527587890625;
constexpr size_t kPoints = 2'000'000;

const PointArray& Cloud() {
  static const PointArray points = [] {
    SceneResult read = ReadSceneFile(std::string(FIELDBENCH_SCENES_DIR) + "/dipole.toml");
    if (std::holds_alternative<SceneError>(read)) return PointArray();
    Scene setup = std::get<Scene>(std::move(read));
    setup.field.seeding = Seeding::Flux;
    setup.field.lines = 2600;
    setup.field.step = 0.001;
    Trace scene;
    TraceScene(setup, 0, scene);
    PointArray cloud = std::move(scene.points);
    if (cloud.size() > kPoints) cloud.resize(kPoints);
    return cloud;
  }();
  return points;
}

struct BenchCamera {
  const char* Name;
  Vector3 Position, Forward, Up;
  double ViewDistance;
};

constexpr BenchCamera kCameras[] = {
    {"outside", {-2, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.5},
    {"inside", {0.02, -0.05, 0.01}, {0, 1, 0}, {0, 0, 1}, 0.5},
};

struct BenchRenderer {
  const char* Name;
  RendererKind Kind;
};

constexpr BenchRenderer kRenderers[] = {
    {"pixels-nearest", RendererKind::PixelDepth},
    {"discs", RendererKind::DiscCopyOpaque},
};

ImageBuffer& TheSurface() {
  static ImageBuffer s = MakeImageBuffer(kWidth, kHeight);
  return s;
}

// threads 0: every usable processor.
void BM_Render2M(benchmark::State& st, const BenchRenderer* renderer, const BenchCamera* c,
                 int threads) {
  const PointArray& points = Cloud();
  if (points.size() < kPoints) {
    st.SkipWithError("the cloud could not be traced");
    return;
  }
  ViewCamera cam;
  cam.Position = c->Position;
  cam.Forward = c->Forward;
  cam.Up = c->Up;
  cam.ViewDistance = c->ViewDistance;
  cam.PixelsPerUnit = kPixelsPerUnit;
  CameraUpdate(cam);
  RenderState state;
  state.Threads = threads > 0 ? threads : std::max(1, UsableProcessors());
  const Image view = TheSurface().View();
  RenderPoints(renderer->Kind, view, points, cam, state, true);  // the bins take their size
  for (auto _ : st) {
    RenderPoints(renderer->Kind, view, points, cam, state, true);
    benchmark::ClobberMemory();
  }
  st.counters["points"] = double(points.size());
  st.counters["threads"] = double(state.Threads);
}

const bool kRegistered = [] {
  for (const BenchRenderer& renderer : kRenderers)
    for (const BenchCamera& c : kCameras)
      for (int threads : {1, 2, 4, 0}) {
        const std::string name = std::string("render2m/") + renderer.Name + "/" + c.Name + "/" +
                                 (threads > 0 ? std::to_string(threads) : std::string("all"));
        benchmark::RegisterBenchmark(name.c_str(), BM_Render2M, &renderer, &c, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
  return true;
}();

}  // namespace
