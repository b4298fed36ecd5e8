#include "formats/ordered_lines.h"

#include <utility>

bool OrderedLines::Put(size_t index, std::string& bytes) {
  std::unique_lock<std::mutex> guard(lock_);
  if (failed_) {
    bytes.clear();
    return false;
  }
  // The next line, while nobody writes, goes out from the caller's buffer, and the caller
  // then writes what came in meanwhile.
  if (!hold_ && !writing_ && index == next_) {
    writing_ = true;
    guard.unlock();
    std::string error;
    const bool ok = file_.Write(bytes, error);
    bytes.clear();
    guard.lock();
    ++next_;
    Wrote(ok, error);
    room_.notify_all();
    writing_ = false;
    WriteReady(guard);
    return !failed_;
  }
  // A line that waits, in a buffer of its own size (copied outside the lock unless it is
  // one); the lines after it wait for it.
  guard.unlock();
  std::string copy;
  if (bytes.capacity() - bytes.size() <= bytes.size() / 64)
    copy = std::move(bytes);
  else
    copy = bytes;
  bytes.clear();
  guard.lock();
  // Streamed, the waiting lines take at most kMostWaiting bytes: past that a line waits with
  // its thread until it is the next to write or there is room. The line to write next is
  // being traced by a thread that does not wait here, so the wait ends.
  if (!hold_) {
    room_.wait(guard, [&] {
      return failed_ || index == next_ || waitingBytes_ + copy.size() <= kMostWaiting;
    });
  }
  waitingBytes_ += copy.size();
  if (index >= in_.size()) {
    in_.resize(index + 1, false);
    waiting_.resize(index + 1);
  }
  waiting_[index] = std::move(copy);
  in_[index] = true;
  if (!hold_) WriteReady(guard);
  return !failed_;
}

void OrderedLines::Wrote(bool ok, const std::string& error) {
  if (!ok && !failed_) {
    failed_ = true;
    error_ = error;
  }
}

void OrderedLines::WriteReady(std::unique_lock<std::mutex>& guard) {
  // One writer at a time; it writes outside the lock, so that the other threads go on
  // handing in lines.
  if (writing_) return;
  writing_ = true;
  while (!failed_ && next_ < in_.size() && in_[next_]) {
    std::string bytes = std::move(waiting_[next_]);
    waiting_[next_] = std::string();
    waitingBytes_ -= bytes.size();
    guard.unlock();
    std::string error;
    const bool ok = file_.Write(bytes, error);
    std::string().swap(bytes);  // its memory given back
    guard.lock();
    ++next_;
    Wrote(ok, error);
    room_.notify_all();
  }
  writing_ = false;
}

bool OrderedLines::Finish(size_t lines, std::string& error) {
  std::unique_lock<std::mutex> guard(lock_);
  if (hold_) {
    hold_ = false;
    WriteReady(guard);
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
