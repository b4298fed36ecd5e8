#include "formats/ordered_lines.h"

#include <bit>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Lines written by one system call at most.
constexpr size_t kBatchLines = 256;

}  // namespace

OrderedLines::~OrderedLines() {
  for (size_t k = 0; k < kChunks; ++k) delete[] chunks_[k].load(std::memory_order_relaxed);
}

OrderedLines::Slot* OrderedLines::SlotOf(size_t index, bool make) {
  const size_t chunk = size_t(std::bit_width(index / kFirstChunk + 1)) - 1;
  const size_t start = kFirstChunk * ((size_t(1) << chunk) - 1);
  Slot* slots = chunks_[chunk].load(std::memory_order_acquire);
  if (slots == nullptr) {
    if (!make) return nullptr;
    Slot* made = new Slot[kFirstChunk << chunk];
    if (chunks_[chunk].compare_exchange_strong(slots, made, std::memory_order_acq_rel))
      slots = made;
    else
      delete[] made;  // another thread's is there
  }
  return slots + (index - start);
}

bool OrderedLines::IsIn(size_t index) {
  const Slot* slot = SlotOf(index, false);
  return slot != nullptr && slot->in.load();
}

bool OrderedLines::Put(size_t index, std::string& bytes) {
  if (failed_.load(std::memory_order_acquire)) {
    bytes.clear();
    return false;
  }
  // The next line, while nobody writes, goes out from the caller's buffer, and the caller
  // then writes what came in meanwhile. No other thread moves next_ past a line not in.
  if (!hold_ && index == next_.load() && !writing_.exchange(true)) {
    WriteInOrder(&bytes);
    bytes.clear();
    writing_.store(false);
    if (IsIn(next_.load())) Drain();
    return !failed_.load();
  }
  // A line that waits, in a buffer of its own size (copied unless it is one); the lines after
  // it wait for it.
  Slot& slot = *SlotOf(index, true);
  if (bytes.capacity() - bytes.size() <= bytes.size() / 64)
    slot.bytes = std::move(bytes);
  else
    slot.bytes = bytes;
  bytes.clear();
  if (hold_)
    waitingBytes_.fetch_add(slot.bytes.size(), std::memory_order_relaxed);
  else
    MakeRoom(index, slot.bytes.size());
  slot.in.store(true);
  if (!hold_) Drain();
  return !failed_.load();
}

void OrderedLines::MakeRoom(size_t index, size_t size) {
  // Streamed, the waiting lines take at most kMostWaiting bytes: past that a line waits with
  // its thread until it is the next to write or there is room. The line to write next is
  // being traced by a thread that does not wait here, so the wait ends.
  const auto fits = [&] {
    size_t now = waitingBytes_.load();
    for (;;) {
      if (failed_.load()) return true;
      if (index != next_.load() && now + size > kMostWaiting) return false;
      if (waitingBytes_.compare_exchange_weak(now, now + size)) return true;
    }
  };
  if (fits()) return;
  sleepers_.fetch_add(1);
  {
    std::unique_lock<std::mutex> guard(lock_);
    room_.wait(guard, fits);
  }
  sleepers_.fetch_sub(1);
}

void OrderedLines::Drain() {
  for (;;) {
    if (writing_.exchange(true)) return;  // the writer will look at the line just marked in
    WriteInOrder(nullptr);
    writing_.store(false);
    if (failed_.load() || !IsIn(next_.load())) return;
  }
}

void OrderedLines::WriteInOrder(const std::string* first) {
  std::vector<std::string_view> pieces;
  std::vector<Slot*> written;
  pieces.reserve(kBatchLines);
  written.reserve(kBatchLines);
  size_t next = next_.load(std::memory_order_relaxed);
  while (!failed_.load(std::memory_order_relaxed)) {
    pieces.clear();
    written.clear();
    if (first != nullptr) {
      pieces.push_back(*first);
      ++next;
      first = nullptr;
    }
    size_t bytes = 0;
    while (pieces.size() < kBatchLines) {
      Slot* slot = SlotOf(next, false);
      if (slot == nullptr || !slot->in.load()) break;
      pieces.push_back(slot->bytes);
      written.push_back(slot);
      bytes += slot->bytes.size();
      ++next;
    }
    if (pieces.empty()) return;
    std::string error;
    const bool ok = file_.WriteGathered(pieces, error);
    for (Slot* slot : written) std::string().swap(slot->bytes);  // its memory given back
    if (!ok) {
      error_ = error;
      failed_.store(true);
    }
    next_.store(next);
    waitingBytes_.fetch_sub(bytes);
    // The threads waiting for room look again.
    if (sleepers_.load() > 0) {
      { const std::lock_guard<std::mutex> guard(lock_); }
      room_.notify_all();
    }
  }
}

bool OrderedLines::Finish(size_t lines, std::string& error) {
  if (hold_) {
    hold_ = false;
    Drain();
  }
  if (failed_.load()) {
    error = error_;
    return false;
  }
  if (next_.load() != lines) {
    error = "the trace ended before its last line";
    return false;
  }
  return true;
}
