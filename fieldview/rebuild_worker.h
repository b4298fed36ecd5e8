#pragma once
// Rebuilds of the scene off the window's thread: each traces the scene with every core
// (TraceScene) on a thread of its own, and a newer rebuild cancels the older ones. The
// window takes a finished scene between ticks; it never sees one half built. Qt-free.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "explorer/explorer.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

class RebuildWorker {
 public:
  // threads: 0 for every core.
  explicit RebuildWorker(int threads = 0);
  ~RebuildWorker();
  RebuildWorker(const RebuildWorker&) = delete;
  RebuildWorker& operator=(const RebuildWorker&) = delete;

  // Starts a rebuild of setup, cancelling every older one; returns its generation: the one
  // given where it is above the last one's, else the next.
  uint64_t Start(const Scene& setup, const std::string& source, uint64_t generation = 0);
  // The newest rebuild once it has finished, taken (null while it runs or when it was
  // taken); threads that have ended are joined.
  std::unique_ptr<TracedScene> TakeFinished();
  // Whether the newest rebuild still runs, and the share of its lines traced (0 to 1).
  bool Busy() const;
  double Progress() const;
  int Threads() const { return threads_; }
  // Rebuilds whose threads have not been joined yet (running, or ended and not reaped), for
  // tests.
  size_t Jobs() const { return jobs_.size(); }

 private:
  struct Job;
  void Reap();

  int threads_;
  uint64_t generation_ = 0;
  std::vector<std::unique_ptr<Job>> jobs_;  // oldest first; the last is the newest
};
