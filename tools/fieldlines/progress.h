#pragma once
// A progress bar on standard error, drawn only when standard error is a terminal and the
// work has taken more than a second; quiet otherwise. It reads the work's own counters
// from a thread of its own and clears its line when the work is over.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class ProgressBar {
 public:
  // count returns {done, total}; total 0 means not yet known.
  ProgressBar(std::string label, std::function<std::pair<size_t, size_t>()> count);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar();  // stops and clears the bar

 private:
  void Run();

  std::string label_;
  std::function<std::pair<size_t, size_t>()> count_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// The text of the bar for done of total, width characters of bar: "label [####    ]  50%".
std::string ProgressLine(const std::string& label, size_t done, size_t total, int width);
