// Tracing a scene on every core: the lines are independent, so each thread takes the next
// untraced line, traces it into buffers of its own, and the lines are then joined in seed
// order. The result does not depend on which thread traced which line.

#include <algorithm>
#include <exception>
#include <thread>

#include "scene/layouts.h"
#include "scene/line_tracer.h"
#include "scene/scene_trace.h"

namespace {

struct LineJob {
  int32_t charge = 0;
  Vector3 seed;
};

// Where a traced line lies in the buffers of the thread that traced it.
struct LinePiece {
  size_t buffer = 0;
  size_t first = 0;
  size_t count = 0;
  LineOutcome outcome;
};

std::vector<LineJob> LineJobs(const SceneSpec& spec) {
  const double pi = ComputePi();
  std::vector<LineJob> jobs;
  for (int32_t k : SeedingCharges(spec.charges))
    for (const Vector3& seed : SeedsAround(spec.charges[size_t(k)], spec.field, pi))
      jobs.push_back({k, seed});
  return jobs;
}

size_t ThreadCount(int threads, size_t lines) {
  size_t n = threads > 0 ? size_t(threads) : size_t(std::thread::hardware_concurrency());
  return std::max<size_t>(1, std::min(n, lines));
}

}  // namespace

bool TraceScene(const SceneSpec& spec, int threads, TracedScene& out, TraceControl* control) {
  const std::vector<LineJob> jobs = LineJobs(spec);
  if (control) control->linesTotal = jobs.size();
  const TraceSources sources = MakeTraceSources(spec);
  auto trace_line = spec.field.integrator == Integrator::Rk4 ? TraceRk4Line : TraceEulerLine;

  const size_t workers = ThreadCount(threads, jobs.size());
  std::vector<LineBuffers> buffers(workers);
  std::vector<LinePiece> pieces(jobs.size());
  std::vector<std::exception_ptr> failures(workers);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};

  auto work = [&](size_t w) {
    try {
      LineBuffers& buffer = buffers[w];
      for (;;) {
        if (failed.load(std::memory_order_relaxed)) return;
        if (control && control->cancel.load(std::memory_order_relaxed)) return;
        const size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= jobs.size()) return;
        const LineJob& job = jobs[i];
        LinePiece& piece = pieces[i];
        piece.buffer = w;
        piece.first = buffer.points.size();
        piece.outcome =
            trace_line(sources, job.seed, spec.charges[size_t(job.charge)].Colour, buffer);
        piece.count = buffer.points.size() - piece.first;
        if (control) control->linesDone.fetch_add(1, std::memory_order_relaxed);
      }
    } catch (...) {
      failures[w] = std::current_exception();
      failed = true;
    }
  };
  if (workers == 1) {
    work(0);
  } else {
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (size_t w = 1; w < workers; ++w) pool.emplace_back(work, w);
    work(0);
    for (std::thread& t : pool) t.join();
  }
  for (const std::exception_ptr& e : failures)
    if (e) std::rethrow_exception(e);
  if (control && control->cancel.load()) return false;

  // Markers first, then the lines in seed order.
  const size_t markers = spec.charges.size();
  size_t total = markers;
  for (const LinePiece& piece : pieces) total += piece.count;
  TracedScene scene;
  scene.points.resize(total);
  scene.lineOf.resize(total);
  scene.strength.resize(total);
  scene.lines.resize(jobs.size());
  for (size_t k = 0; k < markers; ++k) {
    scene.points[k] = {spec.charges[k].Position, kWhite};
    scene.lineOf[k] = -1;
    scene.strength[k] = 0;
  }
  size_t at = markers;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const LinePiece& piece = pieces[i];
    const LineBuffers& buffer = buffers[piece.buffer];
    std::copy_n(buffer.points.begin() + ptrdiff_t(piece.first), piece.count,
                scene.points.begin() + ptrdiff_t(at));
    std::copy_n(buffer.strength.begin() + ptrdiff_t(piece.first), piece.count,
                scene.strength.begin() + ptrdiff_t(at));
    std::fill_n(scene.lineOf.begin() + ptrdiff_t(at), piece.count, int32_t(i));
    TracedLine& line = scene.lines[i];
    line.first = at;
    line.count = piece.count;
    line.startCharge = jobs[i].charge;
    line.seed = jobs[i].seed;
    line.end = piece.outcome.end;
    line.endCharge = piece.outcome.endCharge;
    at += piece.count;
  }
  if (spec.field.colour == LineColouring::Strength) ColourByStrength(scene);
  out = std::move(scene);
  return true;
}
