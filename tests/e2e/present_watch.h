#pragma once
// The X server's vertical blanks as its Present extension counts them (the msc), seen on a
// connection of the test's own: the counter now, and the blank at which each of a window's
// presentations and notifications was carried out, whoever asked for them.

#include <cstdint>
#include <optional>
#include <vector>

struct Completed {
  uint32_t Window = 0;
  uint32_t Serial = 0;  // the serial its client gave
  uint8_t Kind = 0;     // 0 a pixmap, 1 a notification
  uint8_t Mode = 0;     // 0 copied, 1 flipped, 2 skipped for a later one, 3 copied suboptimally
  uint64_t Msc = 0;     // the blank's counter
};

class PresentWatch {
 public:
  PresentWatch();
  ~PresentWatch();
  PresentWatch(const PresentWatch&) = delete;
  PresentWatch& operator=(const PresentWatch&) = delete;

  // The server has Present and the watch its connection.
  bool Ready() const { return display_ != nullptr && opcode_ != 0; }
  // The window's completions come to the watch from now on.
  void Watch(uint32_t window);
  // The blank counter now: a notification the server carries out at once, on the root
  // window. Nothing when no answer came within a generous limit.
  std::optional<uint64_t> Msc();
  // The serial of the latest of those notifications (a record of requests shows where the
  // server carried it out).
  uint32_t LastSerial() const { return kOwnSerials + serial_; }
  // Takes in what has arrived and returns the completions of the watched windows so far.
  const std::vector<Completed>& Completions();

 private:
  // The watch's own serials, far from those a viewer counts up from 1.
  static constexpr uint32_t kOwnSerials = 0xC0000000u;

  // Takes in the events that have arrived, waiting up to timeout_ms for one (0: none).
  void Take(int timeout_ms);

  void* display_ = nullptr;  // Display*
  int opcode_ = 0;
  uint32_t root_ = 0;
  uint32_t serial_ = 0;
  std::optional<uint64_t> answer_;  // the latest notification's of the root
  std::vector<Completed> completed_;
};
