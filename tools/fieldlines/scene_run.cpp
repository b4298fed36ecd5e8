#include "tools/fieldlines/scene_run.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/error.h"
#include "base/one_line.h"
#include "formats/picture_formats.h"
#include "formats/point_formats.h"
#include "request/scene_request.h"
#include "scene/tracer.h"
#include "tools/fieldlines/ffmpeg_pipe.h"
#include "tools/fieldlines/flight_render.h"
#include "tools/fieldlines/frame_names.h"
#include "tools/fieldlines/output.h"
#include "tools/fieldlines/progress.h"
#include "tools/fieldlines/scene_painter.h"
#include "tools/fieldlines/scene_stats.h"
#include "tools/fieldlines/teaching_render.h"

namespace {

void Say(const std::string& line) {
  std::fprintf(stderr, "fieldlines: %s\n", OneLine(line).c_str());
}

int Refused(const std::string& line) {
  Say(line);
  return 2;
}

int Failed(const std::string& line) {
  Say(line);
  return 1;
}

void WarnStepLimit(const TracedScene& scene) {
  size_t limited = 0;
  for (const TracedLine& line : scene.lines) limited += line.end == LineEnd::StepLimit;
  if (limited > 0)
    Say("warning: " + std::to_string(limited) + " of " + std::to_string(scene.lines.size()) +
        " lines ran to the step limit (" + std::to_string(kTraceStepLimit) +
        " steps); a longer --step or a --bound ends them sooner");
}

// The whole flight's poses: the rows of the path file, or the orbit.
std::optional<std::vector<FlightPose>> FlightPoses(const ToolRequest& request, const SceneJob& job,
                                                   std::string& error) {
  if (!request.flight.pathFile.empty()) {
    FlightResult read = ReadFlightPath(request.flight.pathFile);
    if (auto* e = std::get_if<FlightError>(&read)) {
      error = e->message;
      return std::nullopt;
    }
    return std::get<std::vector<FlightPose>>(std::move(read));
  }
  const Vector3 centre = ChargesCentre(job.setup.charges);
  const double radius = std::max(0.6, 4 * ChargesExtent(job.setup.charges, centre));
  return OrbitPoses(request.flight.orbit, centre, job.camera.Position, job.camera.Forward,
                    job.camera.Up, radius);
}

// Traces the scene on every core, with a progress bar where one is wanted.
bool Trace(const ToolRequest& request, const SceneJob& job, TracedScene& scene) {
  TraceControl control;
  ProgressBar bar("tracing", [&control] {
    return std::pair<size_t, size_t>{control.linesDone.load(), control.linesTotal};
  });
  return TraceScene(job.setup, request.threads, scene, &control);
}

int RunFlight(const ToolRequest& request, const SceneJob& job) {
  std::string error;
  const std::optional<std::vector<FlightPose>> poses = FlightPoses(request, job, error);
  if (!poses) return Refused(error);
  const int64_t count = int64_t(poses->size());
  const FrameRange& range = request.flight.frames;
  const int64_t from = range.from.value_or(0), to = range.to.value_or(count);
  if (from >= count || to > count)
    return Refused("--frames: the flight has " + std::to_string(count) + " frames, 0 to " +
                   std::to_string(count - 1) + "; FROM:TO takes frames FROM to TO - 1");

  // The destination first, so that a name that cannot be written stops the flight now.
  const bool video = request.format == OutputFormat::Mp4;
  OutputFile video_file;
  FfmpegPipe ffmpeg;
  std::optional<FrameNamePattern> pattern;
  if (video) {
    if (OpenOutput(video_file, request.out, true, error) != Opened::Ok) return Failed(error);
    if (!ffmpeg.Start(request.width, request.height, request.flight.fps, video_file.WritingPath(),
                      error))
      return Failed(error);
  } else {
    pattern = ParseFrameNamePattern(request.out);
    OutputFile probe;
    if (!probe.Open(FrameName(*pattern, from), error)) return Failed(error);
  }

  TracedScene scene;
  Trace(request, job, scene);
  WarnStepLimit(scene);

  FlightFrames flight;
  flight.scene = &scene;
  flight.charges = &job.setup.charges;
  flight.lens = job.camera;
  flight.style = job.style;
  flight.w = request.width;
  flight.h = request.height;
  flight.poses = *poses;
  flight.from = from;
  flight.to = to;
  flight.threads = request.threads;

  const bool raw = video || request.format == OutputFormat::Raw;
  auto encode = [raw](const ImageBuffer& p) {
    return raw ? EncodeRawPicture(p.View()) : EncodePngPicture(p.View());
  };
  auto sink = [&](int64_t n, const std::string& bytes, std::string& err) {
    if (video) return ffmpeg.WriteFrame(bytes, err);
    return WriteOutput(FrameName(*pattern, n), bytes, err);
  };
  std::atomic<size_t> done{0};
  int64_t empty = 0;
  bool ok;
  {
    ProgressBar bar("frames", [&done, to, from] {
      return std::pair<size_t, size_t>{done.load(), size_t(to - from)};
    });
    ok = RenderFlight(flight, encode, sink, done, empty, error);
  }
  if (!ok) return Failed(error);
  if (video && (!ffmpeg.Finish(error) || !video_file.Commit(error))) return Failed(error);
  if (empty > 0)
    Say("warning: " + std::to_string(empty) + " of " + std::to_string(to - from) +
        " frames are empty: nothing of the scene is in view");
  return 0;
}

}  // namespace

SceneRequest SceneRequestOf(const ToolRequest& request) {
  SceneRequest r;
  r.sceneFile = request.sceneFile;
  r.scene = request.scene;
  r.pixelsPerUnit = request.pixelsPerUnit;
  r.viewPicture = request.verb == Verb::Render && !request.flight.Any();
  return r;
}

int RunSceneRequest(const ToolRequest& request) {
  SceneResult read = ReadSceneFile(request.sceneFile);
  if (auto* e = std::get_if<SceneError>(&read)) return Refused(e->Describe());
  std::variant<SceneJob, std::string> made =
      MakeSceneJob(SceneRequestOf(request), std::get<SceneSetup>(std::move(read)));
  if (auto* e = std::get_if<std::string>(&made)) return Refused(*e);
  const SceneJob& job = std::get<SceneJob>(made);

  try {
    if (request.verb == Verb::Render && request.flight.Any()) return RunFlight(request, job);

    std::string error;
    OutputFile out;
    switch (OpenOutput(out, request.out, InfoOf(request.format).binary, error)) {
      case Opened::Ok: break;
      case Opened::Refused: return Refused(error);
      case Opened::Failed: return Failed(error);
    }
    TracedScene scene;
    Trace(request, job, scene);

    std::string bytes;
    switch (request.verb) {
      case Verb::Trace:
        WarnStepLimit(scene);
        if (NeedsTeachingTrace(request, job)) {
          bytes = TeachingTrace(request, job, scene);
          break;
        }
        bytes = request.format == OutputFormat::Csv   ? EncodeCsvScene(scene)
                : request.format == OutputFormat::Raw ? EncodeRawPoints(scene.points)
                                                      : EncodePlyScene(scene);
        break;
      case Verb::Render: {
        WarnStepLimit(scene);
        if (NeedsTeachingRender(request, job)) {
          bytes = TeachingRender(request, job, scene);
          if (bytes.empty()) return Failed("cannot encode the picture");
          break;
        }
        std::optional<ScenePainter> painter(std::in_place, request.width, request.height);
        const ImageBuffer& picture =
            painter->Paint(scene.points, job.setup.charges, job.camera, job.style);
        if (IsEmptyPicture(picture))
          Say("warning: the picture is empty: nothing of the scene is in view");
        bytes = request.format == OutputFormat::Raw ? EncodeRawPicture(picture.View())
                                                    : EncodePngPicture(picture.View());
        if (bytes.empty()) return Failed("cannot encode the picture as PNG");
        break;
      }
      case Verb::Stats: {
        const SceneStatsReport report = AnalyseTracedScene(job.setup, request.sceneFile, scene);
        bytes = request.format == OutputFormat::Json ? FormatSceneStatsJson(report)
                                                     : FormatSceneStatsText(report);
        break;
      }
    }
    if (!out.WriteAndCommit(bytes, error)) return Failed(error);
    return 0;
  } catch (const RuntimeError& e) {
    return Failed("error " + std::to_string(e.Number) + " in " + e.Source + ": " + e.Message);
  } catch (const std::bad_alloc&) {
    return Failed("not enough memory");
  }
}
