// One frame of each preset scene at 1920x1080 from its start view, drawn as `fieldlines
// render --scene` and the web page draw it (the cloud, then the charges' discs), beside the
// zero-fill of the same surface:
//
//   render/scene/<preset>   one DrawScenePicture
//   floor/scene/zerofill    the zero-fill of the 1920x1080 surface

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <variant>

#include "raster/image.h"
#include "raster/renderer.h"
#include "raster/scene_picture.h"
#include "request/trace_request.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr double kPixelsPerUnit = 3779.527587890625;

ImageBuffer& TheSurface() {
  static ImageBuffer s = MakeImageBuffer(kWidth, kHeight);
  return s;
}

void BM_RenderScene(benchmark::State& st, std::string path) {
  SceneResult read = ReadSceneFile(path);
  if (std::holds_alternative<SceneError>(read)) {
    st.SkipWithError(std::get<SceneError>(read).Describe().c_str());
    return;
  }
  TraceRequest request;
  request.viewPicture = true;
  request.sceneFile = path;
  request.pixelsPerUnit = kPixelsPerUnit;
  std::variant<TraceJob, std::string> made =
      MakeTraceJob(request, std::move(std::get<Scene>(read)));
  const TraceJob& job = std::get<TraceJob>(made);
  Trace scene;
  TraceScene(job.scene, 0, scene);
  RenderState state;
  const Image s = TheSurface().View();
  for (auto _ : st) {
    DrawScenePicture(s, scene.points, job.scene.charges, job.camera, job.style, state);
    benchmark::ClobberMemory();
  }
  st.counters["points"] = double(scene.points.size());
}

void BM_ZeroFill(benchmark::State& st) {
  const Image s = TheSurface().View();
  for (auto _ : st) {
    std::memset(static_cast<void*>(s.pixels), 0, size_t(kWidth) * kHeight * 4);
    benchmark::ClobberMemory();
  }
}

int Register() {
  for (const auto& entry : std::filesystem::directory_iterator(FIELDBENCH_SCENES_DIR)) {
    if (entry.path().extension() != ".toml") continue;
    const std::string name = "render/scene/" + entry.path().stem().string();
    benchmark::RegisterBenchmark(name.c_str(), BM_RenderScene, entry.path().string())
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("floor/scene/zerofill", BM_ZeroFill)->Unit(benchmark::kMillisecond);
  return 0;
}

const int registered = Register();

}  // namespace
