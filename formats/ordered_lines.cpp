#include "formats/ordered_lines.h"

#include <utility>

bool OrderedLines::Put(size_t index, std::string& bytes) {
  // The next line to write goes out from the caller's buffer.
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (failed_) {
      bytes.clear();
      return false;
    }
    if (!hold_ && index == next_) {
      failed_ = !file_.Write(bytes, error_);
      bytes.clear();
      ++next_;
      WriteReady();
      return !failed_;
    }
  }
  // A line that waits, in a buffer of its own size, copied outside the lock; the lines
  // before it stop at it until it is in.
  std::string copy(bytes);
  bytes.clear();
  const std::lock_guard<std::mutex> guard(lock_);
  if (index >= in_.size()) {
    in_.resize(index + 1, false);
    waiting_.resize(index + 1);
  }
  waiting_[index] = std::move(copy);
  in_[index] = true;
  if (!hold_) WriteReady();
  return !failed_;
}

void OrderedLines::WriteReady() {
  while (!failed_ && next_ < in_.size() && in_[next_]) {
    failed_ = !file_.Write(waiting_[next_], error_);
    std::string().swap(waiting_[next_]);  // its memory given back
    ++next_;
  }
}

bool OrderedLines::Finish(size_t lines, std::string& error) {
  const std::lock_guard<std::mutex> guard(lock_);
  if (hold_) {
    hold_ = false;
    WriteReady();
  }
  if (failed_) {
    error = error_;
    return false;
  }
  if (next_ != lines) {
    error = "the trace ended before its last line";
    return false;
  }
  return true;
}
