#pragma once
// The encoded lines of a trace written to an output file in line order, as they come in from
// the threads that trace them. Streamed, a line is written as soon as every line before it
// has been, so that only the lines that came out of order wait, each in a buffer of its own
// size, freed once written, and no more than 8 MiB of them (a thread whose line would pass
// that waits for the lines before it); one thread at a time writes, outside the lock, while
// the others go on handing in lines. Held (for a format whose header counts the points),
// every line waits so until Finish.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "formats/output_file.h"

class OrderedLines {
 public:
  OrderedLines(OutputFile& file, bool hold) : file_(file), hold_(hold) {}

  // Line index's bytes, from any thread, once per index, the lines having been handed out to
  // the threads in index order (the wait for room relies on it); bytes is left empty for the
  // caller's next line (with its room, unless it was taken as it was: a buffer of the
  // line's own size). Returns false once a write has failed; nothing more is
  // written then.
  bool Put(size_t index, std::string& bytes);

  // Writes the held lines in order, after what the file has been given meanwhile (held), and
  // checks that lines 0 to lines - 1 were all written. On failure sets error to one line.
  bool Finish(size_t lines, std::string& error);

 private:
  // With the lock held: unless another thread writes, writes the lines from next_ on that
  // are in, each outside the lock, until the next one is not in.
  void WriteReady(std::unique_lock<std::mutex>& guard);
  // Keeps the first failure's error.
  void Wrote(bool ok, const std::string& error);

  OutputFile& file_;
  bool hold_;
  std::mutex lock_;
  static constexpr size_t kMostWaiting = size_t(8) << 20;  // bytes, streamed
  std::condition_variable room_;                           // told when a line was written
  size_t waitingBytes_ = 0;
  std::vector<std::string> waiting_;  // per line: its bytes until written
  std::vector<bool> in_;              // per line: given and waiting, or written
  size_t next_ = 0;                   // the first line not yet written
  bool writing_ = false;              // a thread writes a line outside the lock
  bool failed_ = false;
  std::string error_;
};
