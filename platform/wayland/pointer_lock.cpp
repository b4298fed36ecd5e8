#include "platform/wayland/pointer_lock.h"

#include <wayland-client.h>

#include <mutex>

#include "platform/wayland/wayland_queue.h"
#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"

namespace {

// Our pointer only carries the lock and the relative motion: the toolkit's own pointer
// reports the rest.
template <typename... Args>
void Ignore(Args...) {}

}  // namespace

PointerLock::PointerLock(WaylandQueue& queue, wl_seat* seat) : queue_(queue) {
  const WaylandQueue::Globals& g = queue_.Bound();
  if (seat == nullptr || (g.PointerConstraints == nullptr && g.RelativePointers == nullptr)) return;
  static const wl_pointer_listener pointer_listener = {
      &PointerLock::Entered,
      [](void* data, wl_pointer*, uint32_t, wl_surface*) {
        static_cast<PointerLock*>(data)->enter_serial_ = 0;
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

  std::lock_guard<std::mutex> lock(queue_.Mutex());
  auto* wrapper = static_cast<wl_seat*>(queue_.Wrap(seat));
  pointer_ = wl_seat_get_pointer(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_pointer_add_listener(pointer_, &pointer_listener, this);
  can_lock_ = g.PointerConstraints != nullptr;
  if (g.RelativePointers != nullptr) {
    relative_ = zwp_relative_pointer_manager_v1_get_relative_pointer(g.RelativePointers, pointer_);
    zwp_relative_pointer_v1_add_listener(relative_, &relative_listener, this);
  }
  queue_.Flush();
}

PointerLock::~PointerLock() {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  if (locked_ != nullptr) zwp_locked_pointer_v1_destroy(locked_);
  if (relative_ != nullptr) zwp_relative_pointer_v1_destroy(relative_);
  if (pointer_ != nullptr) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(pointer_)) >= 3) {
      wl_pointer_release(pointer_);
    } else {
      wl_pointer_destroy(pointer_);
    }
  }
  queue_.Flush();
}

void PointerLock::Lock(wl_surface* surface, int32_t x, int32_t y, int32_t width, int32_t height) {
  Unlock();
  if (surface == nullptr || !can_lock_) return;
  const WaylandQueue::Globals& g = queue_.Bound();
  static const zwp_locked_pointer_v1_listener listener = {&PointerLock::LockActive,
                                                          &PointerLock::LockInactive};
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  wl_region* region = nullptr;
  if (g.Compositor != nullptr && width > 0 && height > 0) {
    region = wl_compositor_create_region(g.Compositor);
    wl_region_add(region, x, y, width, height);
  }
  locked_ = zwp_pointer_constraints_v1_lock_pointer(g.PointerConstraints, surface, pointer_, region,
                                                    ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT);
  zwp_locked_pointer_v1_add_listener(locked_, &listener, this);
  if (region != nullptr) wl_region_destroy(region);
  surface_ = surface;
  queue_.Flush();
}

void PointerLock::Unlock() {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  surface_ = nullptr;
  active_ = false;
  if (locked_ == nullptr) return;
  zwp_locked_pointer_v1_destroy(locked_);
  locked_ = nullptr;
  queue_.Flush();
}

bool PointerLock::Active() {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  return active_;
}

void PointerLock::SetScale(int32_t scale) {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  scale_ = scale < 1 ? 1 : scale;
}

void PointerLock::CursorPos(int32_t& x, int32_t& y) {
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

void PointerLock::Entered(void* data, wl_pointer*, uint32_t serial, wl_surface*, int32_t, int32_t) {
  static_cast<PointerLock*>(data)->enter_serial_ = serial;
}

// wl_fixed_t is 1/256 of a unit, as RelativeCursor's positions are.
void PointerLock::Moved(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, int32_t dx,
                        int32_t dy, int32_t, int32_t) {
  auto* self = static_cast<PointerLock*>(data);
  self->cursor_.Travel(int64_t(dx) * self->scale_, int64_t(dy) * self->scale_);
}

// While the compositor holds the pointer it draws no cursor for it.
void PointerLock::LockActive(void* data, zwp_locked_pointer_v1*) {
  auto* self = static_cast<PointerLock*>(data);
  self->active_ = true;
  if (self->enter_serial_ != 0)
    wl_pointer_set_cursor(self->pointer_, self->enter_serial_, nullptr, 0, 0);
}

void PointerLock::LockInactive(void* data, zwp_locked_pointer_v1*) {
  static_cast<PointerLock*>(data)->active_ = false;
}
