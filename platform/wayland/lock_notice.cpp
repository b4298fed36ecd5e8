/*
 * Turns plain flags and a caller's clock into what the user reads when mouse-look cannot work.
 * Update keeps the state between calls and sets no timer, so it must be called repeatedly for the
 * grace to run out. LineText words the result; nothing here prints.
 */
#include "platform/wayland/lock_notice.h"

std::string Missing(const LockFacts& facts) {
  if (!facts.HasSeat) return "has no seat (wl_seat), so no pointer";
  // Tested before the single lacks, which would otherwise name only one of the two.
  if (!facts.CanLock && !facts.HasRelative)
    return "offers no pointer lock (zwp_pointer_constraints_v1) and no relative motion "
           "(zwp_relative_pointer_manager_v1)";
  if (!facts.HasRelative) return "offers no relative motion (zwp_relative_pointer_manager_v1)";
  if (!facts.CanLock) return "offers no pointer lock (zwp_pointer_constraints_v1)";
  return "";
}

LockNotice::Line LockNotice::Update(bool wanted, bool granted, bool has_pointer,
                                    std::chrono::steady_clock::time_point now) {
  // The line that the seat has no pointer holds only until it has one.
  if (has_pointer && said_no_pointer_) {
    said_no_pointer_ = false;
    if (wanted && !granted) {
      waiting_ = true;  // the grace for the lock starts with the pointer
      since_ = now;
    }
    return Line::kPointerCame;
  }
  if (!wanted || granted) {
    waiting_ = false;
    hint_ = false;
    return Line::kNone;
  }
  // Only the first waiting call stamps since_; restamping each time would never let the grace end.
  if (!waiting_) {
    waiting_ = true;
    since_ = now;
  }
  // Asked for at 0 ms, a lock still missing at 499 ms is passed over; at 500 ms it is reported.
  if (now - since_ < kGrace) return Line::kNone;
  // Set on each call past the grace, so losing the pointer also removes the hint.
  hint_ = has_pointer;
  if (has_pointer && !said_not_granted_) {
    said_not_granted_ = true;
    return Line::kNotGranted;
  }
  if (!has_pointer && !said_no_pointer_) {
    said_no_pointer_ = true;
    return Line::kNoPointer;
  }
  return Line::kNone;
}

std::string HintText() { return "Click the picture to turn the camera with the mouse"; }

std::string LineText(LockNotice::Line line, const std::string& program) {
  switch (line) {
    case LockNotice::Line::kNone: return "";
    case LockNotice::Line::kNotGranted:
      return program +
             ": the Wayland compositor has not granted the pointer lock: the mouse turns the "
             "camera once it does; a click in the picture asks again\n";
    case LockNotice::Line::kNoPointer:
      return program +
             ": the Wayland compositor's seat has no pointer for now: the mouse turns the "
             "camera once it has one\n";
    case LockNotice::Line::kPointerCame:
      return program + ": the Wayland compositor's seat has a pointer now\n";
  }
  // Reached only by a value outside the enumerators.
  return "";
}
