// Tracing a scene on every core: the lines are independent, so each thread takes the next
// untraced line, traces it into buffers of its own, and the lines are then joined in seed
// order. The result does not depend on which thread traced which line.

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "base/processors.h"
#include "scene/layouts.h"
#include "scene/line_tracer.h"
#include "scene/scene_trace.h"
#include "scene/tracer.h"
#include "scene/worker_pool.h"

namespace {

struct LineJob {
  int32_t charge = 0;  // -1: a sphere seed
  Vector3 seed;
  bool against = false;  // traced against the field
};

// One worker's buffers, each on cache lines of its own: a line's every point moves the ends
// of its worker's arrays, and workers whose ends shared a line would pass it to and fro.
// 128 bytes: two lines, as processors that fetch lines in pairs see them.
struct alignas(128) WorkerBuffers : LineBuffers {};

// Where a traced line lies in the buffers of the thread that traced it.
struct LinePiece {
  size_t buffer = 0;
  size_t first = 0;
  size_t count = 0;
  LineOutcome outcome;
};

std::vector<LineJob> LineJobs(const Scene& setup) {
  const double pi = ComputePi();
  std::vector<LineJob> jobs;
  if (setup.field.seeding == Seeding::Sphere) {
    for (const Vector3& seed : SphereSeeds(setup, pi)) {
      jobs.push_back({-1, seed, false});
      jobs.push_back({-1, seed, true});
    }
    return jobs;
  }
  for (int32_t k : SeedingCharges(setup.charges))
    for (const Vector3& seed : SeedsAround(setup.charges[size_t(k)], setup.field, pi))
      jobs.push_back({k, seed, false});
  return jobs;
}

// Workers asked for (0: one per core), no more than there are lines or kMaxTraceThreads.
constexpr size_t kMaxTraceThreads = 256;

// Groups of lines per worker when the traced lines are copied into place.
constexpr size_t kCopyGroupsPerWorker = 4;

size_t ThreadCount(int threads, size_t lines) {
  size_t n = threads > 0 ? size_t(threads) : size_t(UsableProcessors());
  return std::max<size_t>(1, std::min({n, lines, kMaxTraceThreads}));
}

// Traces every job on workers, each worker taking the next untraced line into buffers of
// its own; line(w, i, outcome, first) is told, on worker w, of line i just traced into
// buffers[w] from index first on. Returns false when the trace was cancelled; a failure
// (also one of line) is thrown once every worker has stopped.
template <typename Line>
bool TraceJobs(const Scene& setup, const std::vector<LineJob>& jobs,
               std::vector<WorkerBuffers>& buffers, TraceControl* control, Line&& line) {
  const TraceSources sources = MakeTraceSources(setup);
  // Sphere seeding walks both ways: sources signed along the field and against it.
  const bool sphere = setup.field.seeding == Seeding::Sphere;
  TraceSources along, against;
  if (sphere) {
    const bool from_negative = TracesFromNegative(setup.charges);
    along = from_negative ? ReversedSources(sources) : sources;
    against = from_negative ? sources : ReversedSources(sources);
  }
  auto trace_line = setup.field.integrator == Integrator::Rk4 ? TraceRk4Line : TraceEulerLine;
  if (sources.inPlane)
    trace_line =
        setup.field.integrator == Integrator::Rk4 ? TracePlaneRk4Line : TracePlaneEulerLine;
  if (setup.field.integrator == Integrator::Adaptive) trace_line = TraceAdaptiveLine;

  const size_t workers = buffers.size();
  std::vector<std::exception_ptr> failures(workers);
  std::atomic<size_t> next_line{0};
  std::atomic<bool> failed{false};
  const auto cancelled = [&] { return control && control->cancel.load(std::memory_order_relaxed); };

  // Each worker takes the next untraced line until none is left.
  RunOnWorkers(workers, [&](size_t w) {
    LineBuffers& buffer = buffers[w];
    try {
      for (;;) {
        if (failed.load(std::memory_order_relaxed) || cancelled()) return;
        const size_t i = next_line.fetch_add(1, std::memory_order_relaxed);
        if (i >= jobs.size()) return;
        const LineJob& job = jobs[i];
        const size_t first = buffer.points.size();
        LineOutcome outcome;
        if (sphere) {
          outcome = trace_line(job.against ? against : along, job.seed, kSphereLineColour, buffer);
          // The half in the colour of the charge it ends at.
          if (outcome.end == LineEnd::Charge) {
            const RGBQUAD colour = setup.charges[size_t(outcome.endCharge)].Colour;
            for (size_t p = first; p < buffer.points.size(); ++p) buffer.points[p].Colour = colour;
          }
        } else {
          outcome = trace_line(sources, job.seed, setup.charges[size_t(job.charge)].Colour, buffer);
        }
        line(w, i, outcome, first);
        if (control) control->linesDone.fetch_add(1, std::memory_order_relaxed);
      }
    } catch (...) {
      failures[w] = std::current_exception();
      failed = true;
    }
  });
  for (const std::exception_ptr& e : failures)
    if (e) std::rethrow_exception(e);
  return !cancelled();
}

}  // namespace

namespace {

// The trace of the jobs, markers first where asked; the lines' records count from the first
// job given.
bool TraceJobsInto(const Scene& setup, const std::vector<LineJob>& jobs, bool with_markers,
                   int threads, Trace& out, TraceControl* control) {
  if (control) control->linesTotal = jobs.size();
  const size_t workers = ThreadCount(threads, jobs.size());
  std::vector<WorkerBuffers> buffers(workers);
  std::vector<LinePiece> pieces(jobs.size());
  const bool finished =
      TraceJobs(setup, jobs, buffers, control,
                [&](size_t w, size_t i, const LineOutcome& outcome, size_t first) {
                  pieces[i] = {w, first, buffers[w].points.size() - first, outcome};
                });
  if (!finished) return false;

  // The scene's layout: markers first, then the lines in seed order.
  const size_t markers = with_markers ? setup.charges.size() : 0;
  size_t total = markers;
  for (const LinePiece& piece : pieces) total += piece.count;
  Trace scene;
  scene.points.resize(total);
  scene.lineOf.resize(total);
  scene.strength.resize(total);
  scene.lines.resize(jobs.size());
  for (size_t k = 0; k < markers; ++k) {
    scene.points[k] = {setup.charges[k].Position, kWhite};
    scene.lineOf[k] = -1;
    scene.strength[k] = 0;
  }
  size_t at = markers;
  for (size_t i = 0; i < jobs.size(); ++i) {
    TracedLine& line = scene.lines[i];
    line.first = at;
    line.count = pieces[i].count;
    line.startCharge = jobs[i].charge;
    line.againstField = jobs[i].against;
    line.seed = jobs[i].seed;
    line.end = pieces[i].outcome.end;
    line.endCharge = pieces[i].outcome.endCharge;
    at += line.count;
  }

  // The points copied into place on the workers, each taking the next group of whole lines;
  // the groups hold about equal numbers of points, enough of them that a worker that
  // started late still gets some.
  const size_t groups = std::min(jobs.size(), workers * kCopyGroupsPerWorker);
  std::vector<size_t> group_first(groups + 1, jobs.size());
  for (size_t i = 0, g = 0; i < jobs.size() && g < groups; ++i)
    if (scene.lines[i].first - markers >= (total - markers) * g / groups) group_first[g++] = i;
  std::atomic<size_t> next_group{0};
  RunOnWorkers(workers, [&](size_t) {
    for (size_t g; (g = next_group.fetch_add(1, std::memory_order_relaxed)) < groups;)
      for (size_t i = group_first[g]; i < group_first[g + 1]; ++i) {
        const LinePiece& piece = pieces[i];
        const LineBuffers& from = buffers[piece.buffer];
        const size_t to = scene.lines[i].first;
        std::copy_n(from.points.begin() + ptrdiff_t(piece.first), piece.count,
                    scene.points.begin() + ptrdiff_t(to));
        std::copy_n(from.strength.begin() + ptrdiff_t(piece.first), piece.count,
                    scene.strength.begin() + ptrdiff_t(to));
        std::fill_n(scene.lineOf.begin() + ptrdiff_t(to), piece.count, int32_t(i));
      }
  });
  if (setup.field.colour == LineColouring::Strength) ColourByStrength(scene, int(workers));
  out = std::move(scene);
  return true;
}

}  // namespace

bool TraceScene(const Scene& setup, int threads, Trace& out, TraceControl* control) {
  if (setup.testCurve) {
    if (control) control->linesTotal = 0;
    Trace curve;
    MakeTestCurve(curve.points, ComputePi());
    curve.lineOf.assign(curve.points.size(), -1);
    curve.strength.assign(curve.points.size(), 0);
    out = std::move(curve);
    return true;
  }
  return TraceJobsInto(setup, LineJobs(setup), true, threads, out, control);
}

bool TraceScenePart(const Scene& setup, size_t part, size_t parts, int threads, Trace& out) {
  // What cannot be shared is share 0's alone.
  if (setup.testCurve || setup.field.colour == LineColouring::Strength || parts <= 1) {
    if (part == 0) return TraceScene(setup, threads, out);
    out = Trace();
    return true;
  }
  const std::vector<LineJob> all = LineJobs(setup);
  const size_t from = all.size() * part / parts, to = all.size() * (part + 1) / parts;
  const std::vector<LineJob> jobs(all.begin() + ptrdiff_t(from), all.begin() + ptrdiff_t(to));
  return TraceJobsInto(setup, jobs, part == 0, threads, out, nullptr);
}

void AppendTraceShare(Trace& whole, const Trace& share) {
  const size_t points = whole.points.size();
  const int32_t lines = int32_t(whole.lines.size());
  whole.points.insert(whole.points.end(), share.points.begin(), share.points.end());
  whole.strength.insert(whole.strength.end(), share.strength.begin(), share.strength.end());
  for (const int32_t line : share.lineOf) whole.lineOf.push_back(line < 0 ? line : line + lines);
  for (TracedLine line : share.lines) {
    line.first += points;
    whole.lines.push_back(line);
  }
}

bool TraceLines(const Scene& setup, int threads, const LineTaker& take, TraceControl* control) {
  const std::vector<LineJob> jobs = LineJobs(setup);
  if (control) control->linesTotal = jobs.size();
  // Room for the longest line from the start, so that no buffer grows by copying; the
  // pages a line does not reach are never touched.
  std::vector<WorkerBuffers> buffers(ThreadCount(threads, jobs.size()));
  for (LineBuffers& buffer : buffers) {
    buffer.points.reserve(size_t(kTraceStepLimit) + 1);
    buffer.strength.reserve(size_t(kTraceStepLimit) + 1);
  }
  // Each worker's buffers hold one line at a time, so their room is reused line after line.
  return TraceJobs(setup, jobs, buffers, control,
                   [&](size_t w, size_t i, const LineOutcome& outcome, size_t first) {
                     LineBuffers& buffer = buffers[w];
                     TracedLine line;
                     line.count = buffer.points.size() - first;
                     line.startCharge = jobs[i].charge;
                     line.seed = jobs[i].seed;
                     line.end = outcome.end;
                     line.endCharge = outcome.endCharge;
                     take(i, line, {buffer.points.data() + first, line.count},
                          {buffer.strength.data() + first, line.count});
                     buffer.points.clear();
                     buffer.strength.clear();
                   });
}
