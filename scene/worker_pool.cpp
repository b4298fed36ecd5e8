#include "scene/worker_pool.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// One step of a busy wait: tells the core that the thread spins, so that its sibling
// hyperthread gets the core's resources and the exit from the loop costs no pipeline flush.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// How long a thread that has answered a job spins for the next one before it sleeps: long
// enough that the rounds of one trace and the traces that follow each other find it awake,
// short enough that a pool at rest costs nothing.
constexpr std::chrono::microseconds kSpinBeforeSleep{100};
// How long the caller spins for the last threads of its job before it sleeps; they are at
// most finishing their last piece of work.
constexpr std::chrono::microseconds kSpinBeforeJoin{200};

// Spins while value holds old, for at most limit, then sleeps until it changes.
void WaitWhile(const std::atomic<uint32_t>& value, uint32_t old, std::chrono::microseconds limit,
               std::memory_order order) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (unsigned spins = 0; value.load(order) == old; ++spins) {
    SpinPause();
    // The clock is read now and then only: a read costs more than a pause.
    if ((spins & 63) == 63 && std::chrono::steady_clock::now() > until) {
      value.wait(old, order);
      return;
    }
  }
}

// The threads wait for a job number to change, spinning a while and then sleeping (an
// atomic wait: one system call wakes them all, and none queues for a lock to read its
// job). A thread takes part in a job only while the job is open: it counts itself in,
// then checks that the job is still the open one. The caller closes its job when its own
// share of the work is done and waits only for the threads counted in, so a thread that
// wakes late finds the job closed and leaves without touching it.
class WorkerPool {
 public:
  ~WorkerPool() {
    stopping_.store(true, std::memory_order_relaxed);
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
    // The job's fields are read only by threads counted in while the job is open, and the
    // job is closed and those threads gone before this returns.
    job_ = &work;
    wanted_ = workers;
    uint32_t job = generation_.load(std::memory_order_relaxed) + 1;
    if (job == kClosed) ++job;
    open_.store(job, std::memory_order_seq_cst);
    generation_.store(job, std::memory_order_release);
    generation_.notify_all();
    work(0);
    open_.store(kClosed, std::memory_order_seq_cst);
    for (uint32_t in; (in = inside_.load(std::memory_order_seq_cst)) != 0;)
      WaitWhile(inside_, in, kSpinBeforeJoin, std::memory_order_seq_cst);
    job_ = nullptr;
  }

 private:
  static constexpr uint32_t kClosed = 0;  // open_ between jobs; no job has this number

  void Loop(size_t index, uint32_t seen) {
    for (;;) {
      WaitWhile(generation_, seen, kSpinBeforeSleep, std::memory_order_acquire);
      seen = generation_.load(std::memory_order_acquire);
      if (stopping_.load(std::memory_order_relaxed)) return;
      // Counted in first, then the job checked: either the caller sees this thread inside
      // when it closes the job, or this thread sees the job closed.
      inside_.fetch_add(1, std::memory_order_seq_cst);
      if (open_.load(std::memory_order_seq_cst) == seen && index < wanted_) (*job_)(index);
      if (inside_.fetch_sub(1, std::memory_order_seq_cst) == 1) inside_.notify_one();
    }
  }

  std::mutex busy_;  // held by the caller whose job the pool runs
  std::vector<std::thread> threads_;
  // Written by the caller before the job opens, read by the threads counted in while open.
  const std::function<void(size_t)>* job_ = nullptr;
  size_t wanted_ = 0;  // workers of the job, the caller's included
  std::atomic<bool> stopping_{false};
  std::atomic<uint32_t> generation_{0};  // the number of the last job
  std::atomic<uint32_t> open_{kClosed};  // the number of the job open, or kClosed
  std::atomic<uint32_t> inside_{0};      // threads counted in to a job
};

WorkerPool& SharedPool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

void RunOnWorkers(size_t workers, const std::function<void(size_t)>& work) {
  SharedPool().Run(workers, work);
}
