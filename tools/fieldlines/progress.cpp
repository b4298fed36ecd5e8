/*
 * Draws the bar from a second thread that wakes about every 100 ms, calls count_ and rewrites one
 * line in place. The callback therefore runs beside the work and must stay valid until the
 * destructor has joined the thread. Without a terminal no thread starts and count_ is never
 * called.
 */
#include "tools/fieldlines/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "tools/fieldlines/output.h"

std::string ProgressLine(const std::string& label, size_t done, size_t total, int width) {
  // Requires done <= total, or the padding below wraps around. Multiplying first keeps the
  // fraction: 1 of 3 at width 40 fills 13.
  const size_t filled = total == 0 ? 0 : done * size_t(width) / total;
  std::string line = label + " [";
  line.append(filled, '#');
  line.append(size_t(width) - filled, ' ');
  const int percent = total == 0 ? 0 : int(done * 100 / total);
  char tail[64];
  std::snprintf(tail, sizeof tail, "] %3d%% %zu/%zu", percent, done, total);
  return line + tail;
}

ProgressBar::ProgressBar(std::string label, std::function<std::pair<size_t, size_t>()> count)
    : label_(std::move(label)), count_(std::move(count)) {
  if (StandardErrorIsTerminal()) thread_ = std::thread([this] { Run(); });
}

ProgressBar::~ProgressBar() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ProgressBar::Run() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point shown_after = Clock::now() + std::chrono::seconds(1);
  bool drawn = false;
  std::unique_lock<std::mutex> lock(mutex_);
  // The mutex is released only while waiting, so the destructor cannot set stop_ in the middle of
  // a draw.
  while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; })) {
    if (Clock::now() < shown_after) continue;
    const auto [done, total] = count_();
    std::string line = "\r";
    line += ProgressLine(label_, done, total, 40);
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) return;
    drawn = true;
  }
  if (drawn) {
    const char clear[] = "\r\033[K";
    if (::write(STDERR_FILENO, clear, sizeof clear - 1) < 0) return;
  }
}
