/*
 * Has the compositor hold the pointer on a surface and turns its relative motion into moves of a
 * cursor kept here. The seat's capabilities make or drop the pointer, and with it the motion
 * object and the lock; a surface asked for in the meantime waits in surface_. Callers and
 * listeners share this state under the queue's mutex: the public methods here take it, while the
 * private helpers and listeners run with it already held.
 */
#include "platform/wayland/pointer_lock.h"

#include <wayland-client.h>

#include <cmath>
#include <mutex>

#include "platform/wayland/wayland_queue.h"
#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"

namespace {

// Our seat only carries the pointer, and the pointer the lock and the relative motion, and
// its entries for the cursor's serial: the toolkit's own seat and pointer report the rest.
template <typename... Args>
void Ignore(Args...) {}

}  // namespace

PointerLock::PointerLock(WaylandQueue& queue) : queue_(queue) {
  const WaylandQueue::Globals& g = queue_.Bound();
  has_seat_ = g.SeatName != 0;
  // With neither protocol no seat is bound, so no capabilities arrive and HasPointer stays false.
  if (!has_seat_ || (g.PointerConstraints == nullptr && g.RelativePointers == nullptr)) return;
  can_lock_ = g.PointerConstraints != nullptr;
  has_relative_ = g.RelativePointers != nullptr;
  static const wl_seat_listener seat_listener = {
      &PointerLock::Capabilities,
      Ignore<void*, wl_seat*, const char*>,
  };
  // Held from the bind until the listener is set, so the queue's reader cannot deliver the seat's
  // capabilities before there is a listener for them.
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  // The pointer takes its version from the seat, and its listener has entries up to version 5. A
  // seat offered at 8 is therefore bound at 5, and one at 3 stays at 3; a higher bind could bring
  // events with no handler.
  seat_ = static_cast<wl_seat*>(wl_registry_bind(queue_.Registry(), g.SeatName, &wl_seat_interface,
                                                 g.SeatVersion < 5 ? g.SeatVersion : 5));
  wl_seat_add_listener(seat_, &seat_listener, this);
  queue_.Flush();
}

PointerLock::~PointerLock() {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  DropPointer();
  if (seat_ != nullptr) {
    // The release request exists only from version 5 of the seat; below that just the client's
    // proxy can be destroyed.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat_)) >= 5) {
      wl_seat_release(seat_);
    } else {
      wl_seat_destroy(seat_);
    }
  }
  queue_.Flush();
}

// The pointer, its relative motion, and the lock asked for.
void PointerLock::MakePointer() {
  // Static because libwayland keeps the address of the listener, not a copy.
  static const wl_pointer_listener pointer_listener = {
      &PointerLock::Entered,
      [](void* data, wl_pointer*, uint32_t, wl_surface*) {
        // Forgetting the entry keeps LockActive from setting a cursor with the serial of an entry
        // that is over.
        static_cast<PointerLock*>(data)->entered_ = false;
      },
      Ignore<void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t>,
      Ignore<void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t>,
      Ignore<void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t>,
      Ignore<void*, wl_pointer*>,
      Ignore<void*, wl_pointer*, uint32_t>,
      Ignore<void*, wl_pointer*, uint32_t, uint32_t>,
      Ignore<void*, wl_pointer*, uint32_t, int32_t>,
      Ignore<void*, wl_pointer*, uint32_t, int32_t>,
  };
  static const zwp_relative_pointer_v1_listener relative_listener = {&PointerLock::Moved};
  pointer_ = wl_seat_get_pointer(seat_);
  wl_pointer_add_listener(pointer_, &pointer_listener, this);
  const WaylandQueue::Globals& g = queue_.Bound();
  if (g.RelativePointers != nullptr) {
    relative_ = zwp_relative_pointer_manager_v1_get_relative_pointer(g.RelativePointers, pointer_);
    zwp_relative_pointer_v1_add_listener(relative_, &relative_listener, this);
  }
  // A surface is kept only where the lock is offered, so MakeLock has its constraints object here.
  if (surface_ != nullptr) MakeLock();
}

void PointerLock::DropPointer() {
  // The lock and the motion object go before the pointer they were made from. surface_ is left
  // alone, so that MakePointer can ask for the lock again when the seat regains a pointer.
  if (locked_ != nullptr) zwp_locked_pointer_v1_destroy(locked_);
  if (relative_ != nullptr) zwp_relative_pointer_v1_destroy(relative_);
  if (pointer_ != nullptr) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(pointer_)) >= 3) {
      wl_pointer_release(pointer_);
    } else {
      wl_pointer_destroy(pointer_);
    }
  }
  locked_ = nullptr;
  relative_ = nullptr;
  pointer_ = nullptr;
  entered_ = false;
  active_ = false;
}

void PointerLock::MakeLock() {
  static const zwp_locked_pointer_v1_listener listener = {&PointerLock::LockActive,
                                                          &PointerLock::LockInactive};
  const WaylandQueue::Globals& g = queue_.Bound();
  wl_region* region = nullptr;
  // With an empty rectangle the region stays null, and the protocol then goes by the surface's
  // input region.
  if (g.Compositor != nullptr && region_[2] > 0 && region_[3] > 0) {
    region = wl_compositor_create_region(g.Compositor);
    wl_region_add(region, region_[0], region_[1], region_[2], region_[3]);
  }
  // A persistent lock can become active again after the compositor has ended it; a one-shot lock
  // would be spent.
  locked_ =
      zwp_pointer_constraints_v1_lock_pointer(g.PointerConstraints, surface_, pointer_, region,
                                              ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT);
  zwp_locked_pointer_v1_add_listener(locked_, &listener, this);
  if (region != nullptr) wl_region_destroy(region);
}

void PointerLock::Lock(wl_surface* surface, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Must come before the guard below, as Unlock takes the same mutex and std::mutex is not
  // recursive. The old lock has to go first: the protocol forbids a second one on the same surface
  // and seat.
  Unlock();
  if (surface == nullptr || !can_lock_) return;
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  surface_ = surface;
  region_[0] = x;
  region_[1] = y;
  region_[2] = width;
  region_[3] = height;
  if (pointer_ != nullptr) MakeLock();
  queue_.Flush();
}

void PointerLock::Unlock() {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  // Cleared even when no lock object exists, so a wish still waiting for a pointer is dropped too.
  surface_ = nullptr;
  active_ = false;
  if (locked_ == nullptr) return;
  zwp_locked_pointer_v1_destroy(locked_);
  locked_ = nullptr;
  queue_.Flush();
}

wl_surface* PointerLock::LockedOn() const {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  return surface_;
}

bool PointerLock::HasPointer() const {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  return pointer_ != nullptr;
}

bool PointerLock::Active() {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  return active_;
}

void PointerLock::SetScale(double scale) {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  // Zero, a negative scale and NaN all fail the comparison and become 1.
  scale_ = scale > 0 ? scale : 1;
}

void PointerLock::CursorPos(int32_t& x, int32_t& y) {
  // Both coordinates are read under one hold, so motion cannot fall between them.
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  x = cursor_.X();
  y = cursor_.Y();
}

void PointerLock::SetCursorPos(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  cursor_.MoveTo(x, y);
}

void PointerLock::MoveCursorBy(int32_t dx, int32_t dy) {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  cursor_.MoveBy(dx, dy);
}

void PointerLock::Capabilities(void* data, wl_seat*, uint32_t capabilities) {
  auto* self = static_cast<PointerLock*>(data);
  const bool has_pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  // Only a change acts: a repeated event with the pointer still there makes no second one.
  if (has_pointer && self->pointer_ == nullptr) {
    self->MakePointer();
  } else if (!has_pointer && self->pointer_ != nullptr) {
    self->DropPointer();
  }
}

// A compositor may grant the lock before the pointer enters the surface: the cursor is hidden
// then, at the entry.
void PointerLock::Entered(void* data, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t,
                          wl_fixed_t) {
  auto* self = static_cast<PointerLock*>(data);
  // Kept because the compositor accepts a cursor change only with the serial of an entry, and the
  // lock may become active later.
  self->enter_serial_ = serial;
  self->entered_ = true;
  if (self->active_) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}

// wl_fixed_t is 1/256 of a unit, as RelativeCursor's positions are.
void PointerLock::Moved(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, int32_t dx,
                        int32_t dy, int32_t, int32_t) {
  auto* self = static_cast<PointerLock*>(data);
  if (!self->active_) return;  // the pointer is free: its motion turns nothing
  // At a scale of 1.5, a dx of 384 (1.5 units) travels 576, which is 2.25 device pixels.
  self->cursor_.Travel(std::llround(dx * self->scale_), std::llround(dy * self->scale_));
}

// While the compositor holds the pointer it draws no cursor for it. (The toolkit's own cursor
// is not enough: one it set before the pointer entered its window is never sent.)
void PointerLock::LockActive(void* data, zwp_locked_pointer_v1*) {
  auto* self = static_cast<PointerLock*>(data);
  self->active_ = true;
  if (self->entered_) wl_pointer_set_cursor(self->pointer_, self->enter_serial_, nullptr, 0, 0);
}

void PointerLock::LockInactive(void* data, zwp_locked_pointer_v1*) {
  // locked_ stays, as the persistent lock may come back through LockActive; until then Moved drops
  // the motion.
  static_cast<PointerLock*>(data)->active_ = false;
}
