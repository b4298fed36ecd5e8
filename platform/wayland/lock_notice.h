#pragma once
// What the user is told about the compositor's pointer lock, decided without a toolkit.
//
// Mouse-look on Wayland needs a seat with a pointer, the pointer lock and relative motion.
// What the compositor lacks of them for good is said once at start (Missing). What it lacks
// for now is said while flying: a lock asked for and not granted within a short grace (a
// compositor may grant it only once the pointer is over the window, or after a click in
// it) shows a hint over the picture that says to click it, and one line on standard error,
// once; a seat with no pointer shows no hint (a click cannot help) but its own line, which
// holds only while it is true: once the seat has a pointer (a remote desktop's, say), a line
// says so, and the first line may come again if it goes.
// The hint goes as soon as the lock is granted or the flight ends.

#include <chrono>
#include <string>

struct LockFacts {
  bool HasSeat = false;      // wl_seat
  bool CanLock = false;      // zwp_pointer_constraints_v1
  bool HasRelative = false;  // zwp_relative_pointer_manager_v1
};

// What the compositor lacks for mouse-look, as a sentence's end ("the Wayland compositor
// ..."), or empty when it has it all.
std::string Missing(const LockFacts& facts);

class LockNotice {
 public:
  static constexpr std::chrono::milliseconds kGrace{500};

  enum class Line { kNone, kNotGranted, kNoPointer, kPointerCame };

  // wanted: flying with the window active (the lock is asked for); granted: the compositor
  // holds the pointer; has_pointer: the seat has one. Returns the line to print now, if
  // any (the lock's at most once per run; the pointer's at each change they tell).
  Line Update(bool wanted, bool granted, bool has_pointer,
              std::chrono::steady_clock::time_point now);
  // The hint over the picture is shown.
  bool HintShown() const { return hint_; }

 private:
  bool waiting_ = false;  // wanted and not granted since since_
  std::chrono::steady_clock::time_point since_{};
  bool hint_ = false;
  bool said_not_granted_ = false;
  bool said_no_pointer_ = false;
};

// The hint's text and the lines of standard error, for the program named program.
std::string HintText();
std::string LineText(LockNotice::Line line, const std::string& program);
