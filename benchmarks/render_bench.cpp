// One frame of each program's start-up scene at 1920x1080 from four cameras, beside its
// floor: the work that no renderer of that variant can avoid for the same frame.
//
//   render/<program>/<camera>  one RenderPoints (stereoview: one RenderStereo)
//   floor/<program>/<camera>   zero-fill of the surface (and of the depth buffer where the
//                              variant has one), one ProjectPoint per point, and one plain
//                              write per pixel the variant must write: per point that lands
//                              (single pixel), per pixel of each drawn disc's clipped
//                              bounding square as a read-modify-write (discs)
//   render4k/..., floor4k/...  the same at 3840x2160 from the cameras start and inside, at
//                              the same pixels per metre: a 4K monitor at 96 dots per inch
//   floor/zerofill, floor/copy the zero-fill and the copy of a 1920x1080 surface;
//   floor4k/zerofill           the zero-fill of a 3840x2160 one

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "geometry/camera.h"
#include "program_table/program_table.h"
#include "program_table/start_state.h"
#include "raster/detail/render_math.h"
#include "raster/renderer.h"
#include "viewer/array_view.h"
#include "viewer/pixel_surface.h"
#include "viewer/stereo.h"
#include "viewer/surface_lender.h"

namespace {

constexpr double kPixelsPerUnit = 3779.527587890625;

// The size of the picture, and the prefixes of its benchmarks' names.
struct BenchSize {
  const char* Render;
  const char* Floor;
  int32_t Width, Height;
  bool AllCameras;  // every camera, or only start and inside
};

constexpr BenchSize kSizes[] = {
    {"render/", "floor/", 1920, 1080, true},
    {"render4k/", "floor4k/", 3840, 2160, false},
};

struct BenchCamera {
  const char* Name;
  bool Start;  // the program's start camera; the fields below are unused then
  Vector3 Position, Forward, Up;
};

constexpr BenchCamera kCameras[] = {
    {"start", true, {}, {}, {}},
    {"far", false, {-1.5, 0, 0.3}, {1, 0, -0.2}, {0, 0, 1}},       // the whole cloud small
    {"inside", false, {0.02, -0.05, 0.01}, {0, 1, 0}, {0, 0, 1}},  // large discs near the eye
    {"along", false, {0, -0.3, 0}, {0, 1, 0}, {0, 0, 1}},          // along the charges' axis
};

ViewCamera CameraFor(const ProgramVariant& variant, const BenchCamera& c) {
  ViewCamera cam = StartupCamera(variant, kPixelsPerUnit);
  if (!c.Start) {
    cam.Position = c.Position;
    cam.Forward = c.Forward;
    cam.Up = c.Up;
    CameraUpdate(cam);
  }
  return cam;
}

// The start-up scene of each program, built once.
const PointArray& SceneOf(const ProgramVariant& variant) {
  static std::map<std::string_view, PointArray> scenes;
  auto it = scenes.find(variant.Name);
  if (it == scenes.end()) {
    PointArray points;
    ChargeArray charges;
    BuildStartupScene(variant, points, charges);
    it = scenes.emplace(variant.Name, std::move(points)).first;
  }
  return it->second;
}

// A surface of one size over memory of the benchmark's own, shared by every run.
struct BenchSurface {
  explicit BenchSurface(const BenchSize& size) : memory(size_t(size.Width) * size_t(size.Height)) {
    surface.w = size.Width;
    surface.h = size.Height;
    ConstructAry(AryPtr(surface.Data), memory.data(), 4, size.Width, size.Height);
  }
  std::vector<RGBQUAD> memory;
  PixelSurface surface;
};

BenchSurface& Surface(const BenchSize& size) {
  static std::map<const BenchSize*, BenchSurface> surfaces;
  return surfaces.try_emplace(&size, size).first->second;
}

void ZeroFill(RGBQUAD* pixels, const BenchSize& size) {
  std::memset(static_cast<void*>(pixels), 0, size_t(size.Width) * size_t(size.Height) * 4);
}

// One disc pass of the floor: project, bound each disc that is drawn, and touch every
// pixel of its clipped bounding square once.
void DiscFloorPass(RGBQUAD* pixels, const BenchSize& size, const PointArray& points,
                   const ViewCamera& cam) {
  uint32_t* memory = reinterpret_cast<uint32_t*>(pixels);
  const int32_t width = size.Width, height = size.Height;
  const int32_t cw = width / 2, ch = height / 2;
  for (const TracePoint& point : points) {
    double ScreenX, ScreenY, Depth;
    if (!ProjectDisc(cam, point.Position, ScreenX, ScreenY, Depth)) continue;
    const double cx = cw + ScreenX;
    const double cy = ch - ScreenY;
    const double r = 10 / Depth;
    double a = 3.14 * r * r;
    if (a > 1) a = 1;
    if (a < 0.001) continue;
    const double y0 = MaxFast(0.0, FloorFast(cy + 0.5 - r));
    const double y1 = MinFast(CeilFast(cy - 0.5 + r), double(height - 1));
    const double x0 = MaxFast(FloorFast(cx + 0.5 - r), 0.0);
    const double x1 = MinFast(CeilFast(cx - 0.5 + r), double(width - 1));
    if (!(y0 <= y1) || !(x0 <= x1)) continue;
    uint32_t value;
    std::memcpy(&value, &point.Colour, 4);
    for (int32_t y = int32_t(y0); y <= int32_t(y1); ++y) {
      uint32_t* row = memory + size_t(y) * width;
      for (int32_t x = int32_t(x0); x <= int32_t(x1); ++x) row[x] += value;
    }
  }
}

// The single-pixel floor: project, round, and write each point that lands once.
void PixelFloorPass(RGBQUAD* pixels, const BenchSize& size, const PointArray& points,
                    const ViewCamera& cam) {
  const int32_t width = size.Width, height = size.Height;
  const int32_t cw = width / 2, ch = height / 2;
  for (const TracePoint& point : points) {
    ProjectedPoint3 pp;
    if (!ProjectPixel(cam, point.Position, pp)) continue;
    const double fx = RoundHalfEven(cw + pp.ScreenX);
    const double fy = RoundHalfEven(ch - pp.ScreenY);
    if (!(fx >= 0 && fy >= 0 && fx < width && fy < height)) continue;
    pixels[size_t(fy) * width + size_t(fx)] = point.Colour;
  }
}

void BM_Render(benchmark::State& st, const BenchSize* size, const ProgramVariant* variant,
               const BenchCamera* c) {
  const PointArray& points = SceneOf(*variant);
  ViewCamera cam = CameraFor(*variant, *c);
  BenchSurface& s = Surface(*size);
  RenderState state;
  const double eye = StartupSettingsFor(*variant).EyeDistance;
  PlainSurfaceLender lender(s.surface);
  PixelSurface current;
  for (auto _ : st) {
    switch (variant->Drawing.Renderer) {
      case RendererKind::DiscStereo:
        RenderStereo(false, cam, eye, lender, current, points, state);
        break;
      case RendererKind::DiscCopyOpaque:
      case RendererKind::DiscBlendAll:
      case RendererKind::PixelDepth:
      case RendererKind::Pixel:
        RenderPoints(variant->Drawing.Renderer, PixelImage(s.surface), points, cam, state, true);
        break;
    }
    benchmark::ClobberMemory();
  }
  st.counters["points"] = double(points.size());
}

void BM_Floor(benchmark::State& st, const BenchSize* size, const ProgramVariant* variant,
              const BenchCamera* c) {
  const PointArray& points = SceneOf(*variant);
  const ViewCamera cam = CameraFor(*variant, *c);
  RGBQUAD* pixels = Surface(*size).memory.data();
  std::vector<float> depth(size_t(size->Width) * size_t(size->Height));
  const double eye = StartupSettingsFor(*variant).EyeDistance;
  // The two eyes of the stereo frame.
  ViewCamera right = cam, left = cam;
  VecAddScaled(right.Position, right.Right, eye);
  CameraUpdate(right);
  VecAddScaled(left.Position, left.Right, -eye);
  CameraUpdate(left);
  for (auto _ : st) {
    ZeroFill(pixels, *size);
    switch (variant->Drawing.Renderer) {
      case RendererKind::DiscStereo:
        DiscFloorPass(pixels, *size, points, right);
        DiscFloorPass(pixels, *size, points, left);
        break;
      case RendererKind::DiscCopyOpaque:
      case RendererKind::DiscBlendAll: DiscFloorPass(pixels, *size, points, cam); break;
      case RendererKind::PixelDepth:
        std::fill(depth.begin(), depth.end(), 0.0f);
        benchmark::DoNotOptimize(depth.data());
        PixelFloorPass(pixels, *size, points, cam);
        break;
      case RendererKind::Pixel: PixelFloorPass(pixels, *size, points, cam); break;
    }
    benchmark::ClobberMemory();
  }
  st.counters["points"] = double(points.size());
}

// The zero-fill and the copy of a surface's width x height x 4 bytes.
void BM_ZeroFill(benchmark::State& st, const BenchSize* size) {
  RGBQUAD* pixels = Surface(*size).memory.data();
  for (auto _ : st) {
    ZeroFill(pixels, *size);
    benchmark::ClobberMemory();
  }
}

void BM_Copy(benchmark::State& st, const BenchSize* size) {
  std::vector<RGBQUAD> from(size_t(size->Width) * size_t(size->Height), RGBQUAD{1, 2, 3, 4});
  RGBQUAD* pixels = Surface(*size).memory.data();
  for (auto _ : st) {
    std::memcpy(static_cast<void*>(pixels), from.data(), from.size() * 4);
    benchmark::ClobberMemory();
  }
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("floor/copy", BM_Copy, &kSizes[0])->Unit(benchmark::kMillisecond);
  for (const BenchSize& size : kSizes) {
    benchmark::RegisterBenchmark((std::string(size.Floor) + "zerofill").c_str(), BM_ZeroFill, &size)
        ->Unit(benchmark::kMillisecond);
    for (const ProgramVariant* variant : kAllPrograms)
      for (const BenchCamera& c : kCameras) {
        if (!size.AllCameras && std::string_view(c.Name) != "start" &&
            std::string_view(c.Name) != "inside")
          continue;
        const std::string suffix = std::string(variant->Name) + "/" + c.Name;
        benchmark::RegisterBenchmark((size.Render + suffix).c_str(), BM_Render, &size, variant, &c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((size.Floor + suffix).c_str(), BM_Floor, &size, variant, &c)
            ->Unit(benchmark::kMillisecond);
      }
  }
  return true;
}();

}  // namespace
