#pragma once
// The compositor's pointer lock and relative motion (zwp_pointer_constraints_v1,
// zwp_relative_pointer_manager_v1), and the cursor they move (relative_cursor.h).
//
// A pointer of our own from the toolkit's seat carries both. While locked, the pointer stays
// where the compositor holds it and is not drawn; the motion the user makes arrives as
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
  // queue and seat (the toolkit's) outlive this object.
  PointerLock(WaylandQueue& queue, wl_seat* seat);
  ~PointerLock();
  PointerLock(const PointerLock&) = delete;
  PointerLock& operator=(const PointerLock&) = delete;

  bool CanLock() const { return can_lock_; }
  bool HasRelativeMotion() const { return relative_ != nullptr; }

  // Asks the compositor to hold the pointer on surface within the rectangle (the surface's
  // coordinates) while that surface has it; a lock asked for before is let go first. Null,
  // or Unlock, lets the pointer go.
  void Lock(wl_surface* surface, int32_t x, int32_t y, int32_t width, int32_t height);
  void Unlock();
  // The surface the lock is asked for on (null when none is), and whether the compositor
  // holds the pointer for it now.
  wl_surface* LockedOn() const { return surface_; }
  bool Active();

  // The scale of the surface's buffer: device pixels per surface unit.
  void SetScale(int32_t scale);
  // The cursor, in device pixels.
  void CursorPos(int32_t& x, int32_t& y);
  void SetCursorPos(int32_t x, int32_t y);
  void MoveCursorBy(int32_t dx, int32_t dy);

 private:
  // The listeners, on the queue's reader with its mutex held.
  static void Entered(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                      int32_t x, int32_t y);
  static void Moved(void* data, zwp_relative_pointer_v1* relative, uint32_t time_hi,
                    uint32_t time_lo, int32_t dx, int32_t dy, int32_t dx_unaccel,
                    int32_t dy_unaccel);
  static void LockActive(void* data, zwp_locked_pointer_v1* locked);
  static void LockInactive(void* data, zwp_locked_pointer_v1* locked);

  WaylandQueue& queue_;
  bool can_lock_ = false;
  wl_pointer* pointer_ = nullptr;
  zwp_relative_pointer_v1* relative_ = nullptr;
  zwp_locked_pointer_v1* locked_ = nullptr;
  wl_surface* surface_ = nullptr;
  // Shared with the listeners.
  uint32_t enter_serial_ = 0;
  bool active_ = false;
  int32_t scale_ = 1;
  RelativeCursor cursor_;
};
