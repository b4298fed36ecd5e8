#include "fieldview/rebuild_worker.h"

#include <algorithm>
#include <chrono>

#include "base/processors.h"

struct RebuildWorker::Job {
  uint64_t generation = 0;
  TraceControl control;
  std::atomic<size_t> lines{0};  // lines to trace, known once the seeds are counted
  std::atomic<bool> done{false};
  bool taken = false;
  std::unique_ptr<TracedScene> result;  // written by the job's thread before done
  std::thread thread;
};

namespace {

size_t LineCount(const Scene& setup) { return size_t(SceneLineCount(setup)); }

}  // namespace

RebuildWorker::RebuildWorker(int threads) : threads_(threads > 0 ? threads : UsableProcessors()) {}

RebuildWorker::~RebuildWorker() {
  // Every job is told to stop before the first join, so they wind down together and not one after
  // another.
  for (auto& job : jobs_) job->control.cancel = true;
  for (auto& job : jobs_)
    if (job->thread.joinable()) job->thread.join();
}

uint64_t RebuildWorker::Start(const Scene& setup, const std::string& source, uint64_t generation) {
  for (auto& job : jobs_) job->control.cancel = true;
  Reap();
  auto job = std::make_unique<Job>();
  generation_ = generation > generation_ ? generation : generation_ + 1;
  job->generation = generation_;
  Job* j = job.get();
  const int threads = threads_;
  j->thread = std::thread([j, setup, source, threads] {
    // Below the window's thread, which keeps flying at the display's pace meanwhile; the
    // trace's workers, made by this thread, start at its priority.
    LowerThisThreadsPriority();
    auto built = std::make_unique<TracedScene>();
    built->generation = j->generation;
    built->source = source;
    built->scene = setup;
    built->threads = threads;
    j->lines = LineCount(setup);
    // The points in the charges' colours; the strength colouring is made from a copy.
    Scene traced_spec = setup;
    traced_spec.field.colour = LineColouring::Charges;
    const auto start = std::chrono::steady_clock::now();
    const bool finished = TraceScene(traced_spec, threads, built->trace, &j->control);
    built->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (finished && !j->control.cancel) {
      Trace coloured = built->trace;
      ColourByStrength(coloured);
      built->strengthPoints = std::move(coloured.points);
      j->result = std::move(built);
    }
    j->done.store(true, std::memory_order_release);
  });
  jobs_.push_back(std::move(job));
  return generation_;
}

void RebuildWorker::Reap() {
  auto ended = [](const std::unique_ptr<Job>& job) {
    return job->done.load(std::memory_order_acquire) && (job->control.cancel || job->taken);
  };
  // Joined and dropped in one look at each job: a job that ends between two looks would be
  // dropped with its thread still joinable.
  std::vector<std::unique_ptr<Job>> kept;
  for (auto& job : jobs_) {
    if (ended(job)) {
      if (job->thread.joinable()) job->thread.join();
    } else {
      kept.push_back(std::move(job));
    }
  }
  jobs_ = std::move(kept);
}

std::unique_ptr<TracedScene> RebuildWorker::TakeFinished() {
  std::unique_ptr<TracedScene> built;
  if (!jobs_.empty()) {
    Job& newest = *jobs_.back();
    if (!newest.taken && newest.done.load(std::memory_order_acquire)) {
      newest.taken = true;
      built = std::move(newest.result);  // null when the trace failed
    }
  }
  Reap();
  return built;
}

// Once the newest rebuild is taken, the jobs left are older ones, cancelled and ending: they
// are no rebuild of the window's.
bool RebuildWorker::Busy() const {
  return !jobs_.empty() && jobs_.back()->generation == generation_ &&
         !jobs_.back()->done.load(std::memory_order_acquire);
}

double RebuildWorker::Progress() const {
  if (!Busy()) return 1;
  const Job& newest = *jobs_.back();
  const size_t total = newest.lines.load();
  if (total == 0) return 0;
  return std::min(1.0, double(newest.control.linesDone.load()) / double(total));
}
