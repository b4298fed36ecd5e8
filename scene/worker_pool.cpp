#include "scene/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The threads sleep on a job number and wake when it changes (an atomic wait: one system
// call wakes them all, and none queues for a lock to read its job).
class WorkerPool {
 public:
  ~WorkerPool() {
    stopping_ = true;
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void Run(size_t workers, const std::function<void(size_t)>& work) {
    std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
    if (!busy.owns_lock() || workers <= 1) {
      work(0);
      return;
    }
    // Thread i of the pool is worker i + 1; the new ones start at the current job number.
    while (threads_.size() + 1 < workers) {
      try {
        const uint32_t now = generation_.load(std::memory_order_relaxed);
        threads_.emplace_back([this, index = threads_.size() + 1, now] { Loop(index, now); });
      } catch (const std::system_error&) {
        break;  // as many as could be had
      }
    }
    // Every thread of the pool answers every job, wanted or not, so that none still reads
    // this job's fields when the next one writes them.
    job_ = &work;
    wanted_ = workers;
    running_.store(uint32_t(threads_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    work(0);
    for (uint32_t left; (left = running_.load(std::memory_order_acquire)) != 0;)
      running_.wait(left, std::memory_order_acquire);
    job_ = nullptr;
  }

 private:
  void Loop(size_t index, uint32_t seen) {
    for (;;) {
      generation_.wait(seen, std::memory_order_acquire);
      seen = generation_.load(std::memory_order_acquire);
      if (stopping_) return;
      if (index < wanted_) (*job_)(index);
      if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) running_.notify_one();
    }
  }

  std::mutex busy_;  // held by the caller whose job the pool runs
  std::vector<std::thread> threads_;
  // Written by the caller before the job number moves on, read by the threads after.
  const std::function<void(size_t)>* job_ = nullptr;
  size_t wanted_ = 0;  // workers of the job, the caller's included
  bool stopping_ = false;
  std::atomic<uint32_t> generation_{0};
  std::atomic<uint32_t> running_{0};  // pool threads yet to answer the job
};

WorkerPool& SharedPool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

void RunOnWorkers(size_t workers, const std::function<void(size_t)>& work) {
  SharedPool().Run(workers, work);
}
