#pragma once
// The compositor's pointer lock and relative motion (zwp_pointer_constraints_v1,
// zwp_relative_pointer_manager_v1), and the cursor they move (relative_cursor.h).
//
// A pointer of our own carries both, from a seat of our own (the compositor's first), made
// while the seat has a pointer at all: a seat may have none at first (a compositor with no
// mouse yet) and gain one later, or lose it. While locked, the pointer stays where the
// compositor holds it, and no cursor is drawn; the motion the user makes arrives as
// relative motion, in the surface's coordinates, and moves the cursor by that times the
// scale of the surface's buffer. Motion arrives only while a surface of this program has
// the pointer. Where the compositor offers neither protocol, nothing moves the cursor but
// the puts.

#include <cstdint>

#include "platform/wayland/relative_cursor.h"

struct wl_pointer;
struct wl_seat;
struct wl_surface;
struct zwp_locked_pointer_v1;
struct zwp_relative_pointer_v1;
class WaylandQueue;

class PointerLock {
 public:
  // queue outlives this object.
  explicit PointerLock(WaylandQueue& queue);
  ~PointerLock();
  PointerLock(const PointerLock&) = delete;
  PointerLock& operator=(const PointerLock&) = delete;

  // The compositor has a seat; it offers the lock, and relative motion, on it.
  bool HasSeat() const { return has_seat_; }
  bool CanLock() const { return can_lock_; }
  bool HasRelativeMotion() const { return has_relative_; }
  // The seat has a pointer now.
  bool HasPointer() const;

  // Asks the compositor to hold the pointer on surface within the rectangle (the surface's
  // coordinates) while that surface has it, from now on or once the seat has a pointer; a
  // lock asked for before is let go first. Null, or Unlock, lets the pointer go; the
  // toolkit then sets its cursor again.
  void Lock(wl_surface* surface, int32_t x, int32_t y, int32_t width, int32_t height);
  void Unlock();
  // The surface the lock is asked for on (null when none is), and whether the compositor
  // holds the pointer for it now.
  wl_surface* LockedOn() const;
  bool Active();

  // The scale of the surface's buffer: device pixels per surface unit (fractional where the
  // compositor scales so).
  void SetScale(double scale);
  // The cursor, in device pixels.
  void CursorPos(int32_t& x, int32_t& y);
  void SetCursorPos(int32_t x, int32_t y);
  void MoveCursorBy(int32_t dx, int32_t dy);

 private:
  // With the queue's mutex held.
  void MakePointer();
  void DropPointer();
  void MakeLock();

  // The listeners, on the queue's reader with its mutex held.
  static void Capabilities(void* data, wl_seat* seat, uint32_t capabilities);
  static void Entered(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                      int32_t x, int32_t y);
  static void Moved(void* data, zwp_relative_pointer_v1* relative, uint32_t time_hi,
                    uint32_t time_lo, int32_t dx, int32_t dy, int32_t dx_unaccel,
                    int32_t dy_unaccel);
  static void LockActive(void* data, zwp_locked_pointer_v1* locked);
  static void LockInactive(void* data, zwp_locked_pointer_v1* locked);

  WaylandQueue& queue_;
  bool has_seat_ = false;
  bool can_lock_ = false;
  bool has_relative_ = false;
  // Shared with the listeners.
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  zwp_relative_pointer_v1* relative_ = nullptr;
  zwp_locked_pointer_v1* locked_ = nullptr;
  wl_surface* surface_ = nullptr;  // the lock asked for, made while the seat has a pointer
  int32_t region_[4] = {0, 0, 0, 0};
  uint32_t enter_serial_ = 0;  // of the pointer's entry into a surface (0 is one too)
  bool entered_ = false;       // the pointer is in a surface of ours
  bool active_ = false;
  double scale_ = 1;
  RelativeCursor cursor_;
};
