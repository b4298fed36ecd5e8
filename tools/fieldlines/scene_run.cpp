/*
 * Carries out one parsed request and turns every result into an exit status. RunTraceRequest
 * builds the job, refuses a trace too large for memory, and then hands a flight to RunFlight or
 * opens the output itself. In both paths the destination is tried before the trace starts, so a
 * bad path costs no tracing time. A heavy trace is streamed to the output; otherwise the whole
 * trace is kept, encoded into one byte string for the verb and committed at the end.
 */
#include "tools/fieldlines/scene_run.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/available_memory.h"
#include "base/error.h"
#include "base/one_line.h"
#include "formats/picture_formats.h"
#include "formats/point_formats.h"
#include "program_table/start_state.h"
#include "request/framing.h"
#include "request/trace_request.h"
#include "scene/scene_trace.h"
#include "scene/trace_memory_estimate.h"
#include "scene/tracer.h"
#include "tools/fieldlines/ffmpeg_pipe.h"
#include "tools/fieldlines/flight_render.h"
#include "tools/fieldlines/frame_names.h"
#include "tools/fieldlines/output.h"
#include "tools/fieldlines/progress.h"
#include "tools/fieldlines/scene_painter.h"
#include "tools/fieldlines/stream_trace.h"
#include "tools/fieldlines/teaching_render.h"
#include "tools/fieldlines/trace_stats.h"

namespace {

// Messages go to standard error because standard output may be carrying the points or the picture.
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

// Lines that ran to the step limit (limited of lines), told in one warning: a program's in
// its own words.
void WarnStepLimit(const TraceJob& job, size_t limited, size_t lines) {
  if (limited == 0) return;
  // The scene's limit is stored in points, and a line of n points has n - 1 steps, so a maxPoints
  // of 1000 is reported as 999 steps.
  if (job.program != nullptr)
    Say("warning: " + std::to_string(limited) + " lines ran to the step limit (" +
        std::to_string(kTraceStepLimit) + " steps); a longer --step ends them sooner");
  else
    Say("warning: " + std::to_string(limited) + " of " + std::to_string(lines) +
        " lines ran to the step limit (" + std::to_string(job.scene.field.maxPoints - 1) +
        " steps); a longer --step or a --bound ends them sooner");
}

void WarnStepLimit(const TraceJob& job, const Trace& trace) {
  size_t limited = 0;
  // The comparison adds 1 for a line that ended at the limit and 0 for the others.
  for (const TracedLine& line : trace.lines) limited += line.end == LineEnd::StepLimit;
  WarnStepLimit(job, limited, trace.lines.size());
}

// Seeding charges too weak for a line of their own in the scene's charge unit, told in one
// warning: each sends one line, so the lines no longer count the charges.
void WarnWeakCharges(const TraceJob& job) {
  if (job.program != nullptr || job.scene.field.seeding == Seeding::Rings) return;
  size_t weak = 0;
  for (int32_t k : SeedingCharges(job.scene.charges)) {
    const double lines = double(job.scene.field.lines) *
                         std::fabs(job.scene.charges[size_t(k)].Charge) /
                         job.scene.field.chargeUnit;
    // With 16 lines and a charge unit of 1e-9, a charge of 0.02e-9 gives 0.32, which rounds to 0
    // and counts as weak; 0.05e-9 gives 0.8, which rounds to 1 and does not. The sign of the
    // charge plays no part.
    weak += std::nearbyint(lines) < 1;
  }
  if (weak == 0) return;
  Say("warning: " + std::to_string(weak) +
      " charges send less than half a line in field.lines x |q| / field.charge_unit and are "
      "given one each; set charge_unit to the charges' unit (1e-6 for microcoulombs)");
}

// The whole flight's poses: the rows of the path file, or the orbit.
std::optional<std::vector<FlightPose>> FlightPoses(const ToolRequest& request, const TraceJob& job,
                                                   std::string& error) {
  if (!request.flight.pathFile.empty()) {
    FlightResult read = ReadFlightPath(request.flight.pathFile);
    if (auto* e = std::get_if<FlightError>(&read)) {
      error = e->message;
      return std::nullopt;
    }
    // Without --fps each row of the file is one frame; the fps value, 30 by default, then sets
    // only the rate of the video.
    if (!request.flight.fpsGiven) return std::get<std::vector<FlightPose>>(std::move(read));
    // At a steady rate: the camera placed between the rows.
    FlightResult steady = PosesAtRate(std::get<std::vector<FlightPose>>(read), request.flight.fps,
                                      request.flight.pathFile);
    if (auto* e = std::get_if<FlightError>(&steady)) {
      error = e->message;
      return std::nullopt;
    }
    return std::get<std::vector<FlightPose>>(std::move(steady));
  }
  const Vector3 centre = ChargesCentre(job.scene.charges);
  // Four times the farthest charge's distance from the centre, but at least 0.6, so that a single
  // charge, whose extent is 0, still gets a circle to fly on. An extent of 0.5 gives 2; an extent
  // of 0.1 gives 0.4, which is raised to 0.6.
  const double radius = std::max(0.6, 4 * ChargesExtent(job.scene.charges, centre));
  return OrbitPoses(request.flight.orbit, centre, job.camera.Position, job.camera.Forward,
                    job.camera.Up, radius);
}

// Traces the scene on every core, with a progress bar where one is wanted.
bool TraceOnCores(const ToolRequest& request, const TraceJob& job, Trace& trace) {
  TraceControl control;
  // The bar's thread reads control through a reference, so control has to be declared first:
  // locals are destroyed in reverse order, and the bar is stopped before the counters go away.
  ProgressBar bar("tracing", [&control] {
    return std::pair<size_t, size_t>{control.linesDone.load(), control.linesTotal};
  });
  return TraceScene(job.scene, request.threads, trace, &control);
}

// Traces the scene once and draws every frame from that one trace. Bad poses or a bad frame range
// are refused with status 2; from the opening of the destination on, each failure returns 1.
// Exceptions are left to the handlers in RunTraceRequest.
int RunFlight(const ToolRequest& request, const TraceJob& job) {
  std::string error;
  const std::optional<std::vector<FlightPose>> poses = FlightPoses(request, job, error);
  if (!poses) return Refused(error);
  const int64_t count = int64_t(poses->size());
  const FrameRange& range = request.flight.frames;
  // An open side takes the flight's own start or end: with 100 poses, "10:" means frames 10 to 99.
  // A lone "100:" would leave no frame, and the test of from against count refuses it.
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
    // ffmpeg writes to this file's WritingPath, so the file must be open before Start and stay
    // uncommitted until ffmpeg has finished.
    if (OpenOutput(video_file, request.out, true, error) != Opened::Ok) return Failed(error);
    if (!ffmpeg.Start(request.width, request.height, request.flight.fps, video_file.WritingPath(),
                      error))
      return Failed(error);
  } else {
    pattern = ParseFrameNamePattern(request.out);
    OutputFile probe;
    // Only the first frame's name is tried, and nothing is committed through the probe; the sink
    // below writes the frames themselves.
    if (!probe.Open(FrameName(*pattern, from), error)) return Failed(error);
  }

  Trace trace;
  TraceOnCores(request, job, trace);
  WarnStepLimit(job, trace);
  WarnWeakCharges(job);

  FlightFrames flight;
  // The trace and the charges are passed as pointers, so both must outlive RenderFlight. The poses
  // are passed whole, and from and to select among them.
  flight.scene = &trace;
  flight.charges = &job.scene.charges;
  flight.lens = job.camera;
  flight.style = job.style;
  flight.w = request.width;
  flight.h = request.height;
  flight.poses = *poses;
  flight.from = from;
  flight.to = to;
  flight.threads = request.threads;

  // ffmpeg is fed uncompressed pixels, so PNG encoding is left to picture files.
  const bool raw = video || request.format == OutputFormat::Raw;
  auto encode = [raw](const ImageBuffer& p) {
    return raw ? EncodeRawPicture(p.View()) : EncodePngPicture(p.View());
  };
  // The pattern is set only when the output is not a video, so the video case has to return before
  // it is dereferenced.
  auto sink = [&](int64_t n, const std::string& bytes, std::string& err) {
    if (video) return ffmpeg.WriteFrame(bytes, err);
    return WriteOutput(FrameName(*pattern, n), bytes, err);
  };
  std::atomic<size_t> done{0};
  int64_t empty = 0;
  bool ok;
  {
    // The inner block destroys the bar, which clears its line, before an error or warning is
    // printed on the same stream.
    ProgressBar bar("frames", [&done, to, from] {
      return std::pair<size_t, size_t>{done.load(), size_t(to - from)};
    });
    ok = RenderFlight(flight, encode, sink, done, empty, error);
  }
  if (!ok) return Failed(error);
  // Finish has to come before Commit, or a file still being written would be committed; the short
  // circuit also keeps a failed encoding from being committed.
  if (video && (!ffmpeg.Finish(error) || !video_file.Commit(error))) return Failed(error);
  if (empty > 0)
    Say("warning: " + std::to_string(empty) + " of " + std::to_string(to - from) +
        " frames are empty: nothing of the scene is in view");
  return 0;
}

}  // namespace

// Carries over only what applies to a scene file; the step and power fields belong to --program
// and stay behind. viewPicture is true for a single picture and false for a flight.
TraceRequest TraceRequestOf(const ToolRequest& request) {
  TraceRequest r;
  r.sceneFile = request.sceneFile;
  r.scene = request.scene;
  r.pixelsPerUnit = request.pixelsPerUnit;
  r.viewPicture = request.verb == Verb::Render && !request.flight.Any();
  return r;
}

namespace {

// The job of the request: the scene file read and made whole, or the program's scene.
std::variant<TraceJob, std::string> JobOf(const ToolRequest& request) {
  if (request.program != nullptr)
    return MakeProgramJob(*request.program, request.step, request.power, request.camera,
                          request.eyeDistance);
  SceneResult read = ReadSceneFile(request.sceneFile);
  // The error travels as the string alternative, which RunTraceRequest reports as a refusal, so a
  // bad scene file ends with status 2.
  if (auto* e = std::get_if<SceneError>(&read)) return e->Describe();
  return MakeTraceJob(TraceRequestOf(request), std::get<Scene>(std::move(read)));
}

// The points as the request's format writes them: a program's as its bare point list.
std::string EncodePoints(const ToolRequest& request, const TraceJob& job, const Trace& trace) {
  // Raw is the same bare list for programs and scenes. Below, anything that is not CSV is written
  // as PLY, so the format must already have been checked against the verb.
  if (request.format == OutputFormat::Raw) return EncodeRawPoints(trace.points);
  if (job.program != nullptr)
    return request.format == OutputFormat::Csv ? EncodeCsvPoints(trace.points)
                                               : EncodePlyPoints(trace.points);
  return request.format == OutputFormat::Csv ? EncodeCsvScene(trace) : EncodePlyScene(trace);
}

// The report as the request's format writes it: a program's with the lines' table.
std::string EncodeStats(const ToolRequest& request, const TraceJob& job, const Trace& trace) {
  const bool json = request.format == OutputFormat::Json;
  if (job.program != nullptr) {
    const TraceStats stats = AnalyseTrace(job.scene, "", trace, /*lineTable=*/true);
    return json ? FormatProgramStatsJson(stats) : FormatProgramStatsText(stats);
  }
  const TraceStats stats = AnalyseTrace(job.scene, request.sceneFile, trace, false);
  return json ? FormatSceneStatsJson(stats) : FormatSceneStatsText(stats);
}

}  // namespace

int RunTraceRequest(const ToolRequest& request) {
  // Declared outside the try block because job refers into it for the rest of the function.
  std::variant<TraceJob, std::string> made;
  try {
    made = JobOf(request);
  } catch (const std::bad_alloc&) {
    return Failed("not enough memory");
  }
  if (auto* e = std::get_if<std::string>(&made)) return Refused(*e);
  const TraceJob& job = std::get<TraceJob>(made);
  // A trace that could not fit in memory is refused before it starts.
  if (auto problem = MemoryProblem(job.scene, AvailableMemoryBytes()))
    return Refused((job.program != nullptr ? std::string() : request.sceneFile + ": ") + *problem);

  try {
    // A flight branches off before OpenOutput because its --out may be a pattern for many frame
    // names instead of one file.
    if (request.verb == Verb::Render && request.flight.Any()) return RunFlight(request, job);

    std::string error;
    OutputFile out;
    switch (OpenOutput(out, request.out, InfoOf(request.format).binary, error)) {
      case Opened::Ok: break;
      case Opened::Refused: return Refused(error);
      case Opened::Failed: return Failed(error);
    }
    // A heavy trace's points go out line by line, as they are traced.
    if (StreamsPoints(request, job)) {
      // No Trace is kept on this path, so StreamPoints reports the two counts the warning needs.
      // It also receives the output file, and the write at the end of this function is skipped.
      size_t limited = 0, lines = 0;
      if (!StreamPoints(request, job, out, limited, lines, error)) return Failed(error);
      WarnStepLimit(job, limited, lines);
      WarnWeakCharges(job);
      return 0;
    }
    Trace trace;
    TraceOnCores(request, job, trace);

    std::string bytes;
    switch (request.verb) {
      case Verb::Trace:
        WarnStepLimit(job, trace);
        WarnWeakCharges(job);
        if (NeedsTeachingTrace(request, job)) {
          bytes = TeachingTrace(request, job, trace);
          break;
        }
        bytes = EncodePoints(request, job, trace);
        break;
      case Verb::Render: {
        WarnStepLimit(job, trace);
        WarnWeakCharges(job);
        if (NeedsTeachingRender(request, job)) {
          bytes = TeachingRender(request, job, trace);
          // An empty string stands for a failed encoding, since a picture with pixels cannot
          // encode to no bytes.
          if (bytes.empty()) return Failed("cannot encode the picture");
          break;
        }
        // Built in place because ScenePainter cannot be copied or moved. The picture below is a
        // reference to the painter's own buffer, so the painter must live until the bytes are
        // encoded.
        std::optional<ScenePainter> painter(std::in_place, request.width, request.height,
                                            request.threads);
        // A copy, since the job is const and framing changes the camera. Framing works from the
        // finished trace, so it cannot be done when the job is built.
        ViewCamera camera = job.camera;
        if (job.frameStart)
          FrameStartCamera(job.scene, trace, request.width, request.height, camera);
        const ImageBuffer& picture =
            painter->Paint(trace.points, job.scene.charges, camera, job.style);
        // An empty picture only earns a warning; it is still written and the status stays 0.
        if (IsEmptyPicture(picture))
          Say("warning: the picture is empty: nothing of the scene is in view");
        bytes = request.format == OutputFormat::Raw ? EncodeRawPicture(picture.View())
                                                    : EncodePngPicture(picture.View());
        if (bytes.empty()) return Failed("cannot encode the picture as PNG");
        break;
      }
      // Unlike the other two verbs, stats prints neither the step limit nor the weak charge
      // warning.
      case Verb::Stats: bytes = EncodeStats(request, job, trace); break;
    }
    // Reached only once the bytes are complete, so a failed encoding returns without committing
    // anything.
    if (!out.WriteAndCommit(bytes, error)) return Failed(error);
    return 0;
  } catch (const RuntimeError& e) {
    return Failed("error " + std::to_string(e.Number) + " in " + e.Source + ": " + e.Message);
  } catch (const std::bad_alloc&) {
    // The earlier memory check works from an estimate, so an allocation can still fail while
    // tracing, drawing or encoding.
    return Failed("not enough memory");
  }
}
