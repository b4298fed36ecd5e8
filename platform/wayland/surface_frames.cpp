/*
 * Turns the compositor's frame callbacks into a readable eventfd. Follow hangs a one-pixel surface
 * on the window, Request commits it with a callback attached, and Done, on the queue's reader
 * thread, adds to the eventfd that TakeDone empties. callback_ is what both threads change, so it
 * is touched under the queue's mutex; the eventfd needs no lock.
 */
#include "platform/wayland/surface_frames.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <mutex>

#include "platform/wayland/wayland_queue.h"

SurfaceFrames::SurfaceFrames(WaylandQueue& queue) : queue_(queue) {
  done_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  const WaylandQueue::Globals& g = queue_.Bound();
  // Leaves buffer_ null, and then Follow makes no surface and Request does nothing.
  if (g.Compositor == nullptr || g.Subcompositor == nullptr || g.Shm == nullptr) return;
  // One pixel of ARGB8888, all four bytes 0: transparent, and no colour added.
  const int fd = memfd_create("fieldlines-frame-pixel", MFD_CLOEXEC);
  if (fd < 0) return;
  if (ftruncate(fd, 4) == 0) {
    std::lock_guard<std::mutex> lock(queue_.Mutex());
    wl_shm_pool* pool = wl_shm_create_pool(g.Shm, fd, 4);
    buffer_ = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    queue_.Flush();
  }
  // libwayland sends a duplicate of the descriptor, and the buffer keeps the pool's memory, so
  // neither is needed here any more.
  close(fd);
}

SurfaceFrames::~SurfaceFrames() {
  {
    std::lock_guard<std::mutex> lock(queue_.Mutex());
    Drop();
    if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
    queue_.Flush();
  }
  close(done_fd_);
}

// With the queue's mutex held.
void SurfaceFrames::Drop() {
  // The callback goes first, so Done cannot run for a surface already dropped, and the subsurface
  // goes before the surface it gives a role to.
  if (callback_ != nullptr) wl_callback_destroy(callback_);
  if (subsurface_ != nullptr) wl_subsurface_destroy(subsurface_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  callback_ = nullptr;
  subsurface_ = nullptr;
  surface_ = nullptr;
  parent_ = nullptr;
}

void SurfaceFrames::Follow(wl_surface* parent) {
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  // The same parent again keeps a pending callback alive.
  if (parent == parent_) return;
  Drop();
  if (parent == nullptr || buffer_ == nullptr) return;
  const WaylandQueue::Globals& g = queue_.Bound();
  parent_ = parent;
  surface_ = wl_compositor_create_surface(g.Compositor);
  subsurface_ = wl_subcompositor_get_subsurface(g.Subcompositor, surface_, parent);
  wl_subsurface_set_desync(subsurface_);  // its commits show without the window's
  wl_region* none = wl_compositor_create_region(g.Compositor);
  wl_surface_set_input_region(surface_, none);  // the pointer goes through to the window
  wl_region_destroy(none);
  queue_.Flush();
}

void SurfaceFrames::Request() {
  static const wl_callback_listener listener = {&SurfaceFrames::Done};
  std::lock_guard<std::mutex> lock(queue_.Mutex());
  // One callback at a time: three requests before a refresh give one completion.
  if (surface_ == nullptr || callback_ != nullptr) return;
  // The frame request belongs to the next commit, so it must come before it.
  callback_ = wl_surface_frame(surface_);
  wl_callback_add_listener(callback_, &listener, this);
  wl_surface_attach(surface_, buffer_, 0, 0);
  wl_surface_damage(surface_, 0, 0, 1, 1);
  wl_surface_commit(surface_);
  queue_.Flush();
}

bool SurfaceFrames::TakeDone() {
  uint64_t count = 0;
  // A read takes the whole count and resets it: after two completions it is true once, then the
  // non-blocking read fails and gives false.
  return read(done_fd_, &count, sizeof count) == ssize_t(sizeof count) && count > 0;
}

void SurfaceFrames::Done(void* data, wl_callback* callback, uint32_t) {
  auto* self = static_cast<SurfaceFrames*>(data);
  if (callback != self->callback_) return;
  wl_callback_destroy(callback);
  self->callback_ = nullptr;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(self->done_fd_, &one, sizeof one);
}
