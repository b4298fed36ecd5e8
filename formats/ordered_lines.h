#pragma once
// The encoded lines of a trace written to an output file in line order, as they come in from
// the threads that trace them. Each line has a slot of its own, written once by the thread
// that hands the line in and then marked in, without a lock; whichever thread finds the next
// line to write in takes the writer's part (one at a time) and writes every line in order
// that is in, in batches of one system call, while the others go on handing in lines.
// Streamed, only the lines that came out of order wait, each in a buffer of its own size,
// freed once written, and no more than 32 MiB of them (a thread whose line would pass that
// waits for the lines before it, the one wait that sleeps: with room for a few hundred lines
// the other threads seldom wait behind a long one). Held (for a format whose header
// counts the points), every line waits so until Finish.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "formats/output_file.h"

class OrderedLines {
 public:
  OrderedLines(OutputFile& file, bool hold) : file_(file), hold_(hold) {}
  OrderedLines(const OrderedLines&) = delete;
  OrderedLines& operator=(const OrderedLines&) = delete;
  ~OrderedLines();

  // Line index's bytes, from any thread, once per index, the lines having been handed out to
  // the threads in index order (the wait for room relies on it); bytes is left empty for the
  // caller's next line (with its room, unless it was taken as it was: a buffer of the
  // line's own size). Returns false once a write has failed; nothing more is
  // written then.
  bool Put(size_t index, std::string& bytes);

  // Writes the held lines in order, after what the file has been given meanwhile (held), and
  // checks that lines 0 to lines - 1 were all written. Called once every Put has returned.
  // On failure sets error to one line.
  bool Finish(size_t lines, std::string& error);

 private:
  struct Slot {
    std::string bytes;
    std::atomic<bool> in{false};  // bytes are set (and stay so until written)
  };
  // The slots come in chunks that double in size, made by the first thread to need one.
  static constexpr size_t kFirstChunk = 1024;
  static constexpr size_t kChunks = 48;
  // Line index's slot; made unless make is false (then nullptr where there is none yet).
  Slot* SlotOf(size_t index, bool make);
  bool IsIn(size_t index);

  // Waits until the line of size bytes may wait among the others, and counts it in.
  void MakeRoom(size_t index, size_t size);
  // Takes the writer's part unless another thread has it, and writes the lines that are in,
  // looking once more after giving the part up (a line marked in meanwhile found it taken).
  void Drain();
  // As the writer: writes first (line next_'s bytes, or nullptr) and the lines after it that
  // are in, until the next one is not.
  void WriteInOrder(const std::string* first);

  OutputFile& file_;
  bool hold_;
  std::array<std::atomic<Slot*>, kChunks> chunks_{};
  std::atomic<size_t> next_{0};  // the first line not yet written
  std::atomic<bool> writing_{false};
  std::atomic<bool> failed_{false};
  std::string error_;  // the first failure's, set by the writer

  static constexpr size_t kMostWaiting = size_t(32) << 20;  // bytes, streamed
  std::atomic<size_t> waitingBytes_{0};
  // The threads waiting for room sleep on room_; the writer takes lock_ to tell them only
  // while sleepers_ counts some.
  std::atomic<size_t> sleepers_{0};
  std::mutex lock_;
  std::condition_variable room_;
};
