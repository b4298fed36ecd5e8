/*
 * Runs a private event queue on a shared Wayland connection. The constructor fills the globals
 * with a round trip on the calling thread, then starts Read, which sleeps in poll and dispatches
 * under the mutex until the destructor writes stop_fd_ or the connection fails. Objects land on
 * this queue when they are made from a wrapper or from another object already on it.
 */
#include "platform/wayland/wayland_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstring>

#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"

namespace {

// Binds name as interface at the lower of the version offered and the one this code knows.
template <typename T>
void Bind(T*& to, wl_registry* registry, uint32_t name, const wl_interface& interface,
          uint32_t offered, uint32_t known) {
  if (to != nullptr) return;
  // Offered 6 and known 4 binds 4; offered 3 binds 3. Asking for more than is offered is a
  // protocol error.
  to = static_cast<T*>(
      wl_registry_bind(registry, name, &interface, offered < known ? offered : known));
}

}  // namespace

WaylandQueue::WaylandQueue(wl_display* display, bool hide_pointer_globals)
    : display_(display), queue_(wl_display_create_queue(display)),
      hide_pointer_globals_(hide_pointer_globals) {
  static const wl_registry_listener listener = {
      [](void* data, wl_registry* registry, uint32_t name, const char* interface,
         uint32_t version) {
        auto* self = static_cast<WaylandQueue*>(data);
        Globals& g = self->globals_;
        if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
          Bind(g.Compositor, registry, name, wl_compositor_interface, version, 4);
        } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
          Bind(g.Subcompositor, registry, name, wl_subcompositor_interface, version, 1);
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
          Bind(g.Shm, registry, name, wl_shm_interface, version, 1);
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
          // Name 0 means no seat yet, so later seats are passed over.
          if (g.SeatName == 0) {
            g.SeatName = name;
            g.SeatVersion = version;
          }
        } else if (self->hide_pointer_globals_) {
          return;
        } else if (std::strcmp(interface, zwp_pointer_constraints_v1_interface.name) == 0) {
          Bind(g.PointerConstraints, registry, name, zwp_pointer_constraints_v1_interface, version,
               1);
        } else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0) {
          Bind(g.RelativePointers, registry, name, zwp_relative_pointer_manager_v1_interface,
               version, 1);
        }
      },
      [](void*, wl_registry*, uint32_t) {},  // a global gone: the ones bound stay usable
  };
  // Made through the wrapper, the registry is on queue_ from the start; the toolkit's dispatch can
  // never take its first events.
  auto* wrapper = static_cast<wl_display*>(Wrap(display_));
  registry_ = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(registry_, &listener, this);
  wl_display_roundtrip_queue(display_, queue_);

  // Must exist before the thread starts, as Read polls it.
  stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  reader_ = std::thread([this] { Read(); });
}

WaylandQueue::~WaylandQueue() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(stop_fd_, &one, sizeof one);
  // The reader uses the queue and the proxies, so it has to end before they are destroyed.
  reader_.join();
  close(stop_fd_);
  auto destroy = [](auto*& proxy) {
    if (proxy != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
    proxy = nullptr;
  };
  destroy(globals_.Compositor);
  destroy(globals_.Subcompositor);
  destroy(globals_.Shm);
  destroy(globals_.PointerConstraints);
  destroy(globals_.RelativePointers);
  wl_registry_destroy(registry_);
  wl_display_flush(display_);
  wl_event_queue_destroy(queue_);
}

void* WaylandQueue::Wrap(void* proxy) const {
  void* wrapper = wl_proxy_create_wrapper(proxy);
  wl_proxy_set_queue(static_cast<wl_proxy*>(wrapper), queue_);
  return wrapper;
}

void WaylandQueue::Flush() const { wl_display_flush(display_); }

// The reader: prepare, wait for the connection or the end, read, dispatch.
void WaylandQueue::Read() {
  pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Preparing fails while events are queued. Dispatching them first keeps poll from sleeping
      // on events that have already been read.
      while (wl_display_prepare_read_queue(display_, queue_) != 0)
        wl_display_dispatch_queue_pending(display_, queue_);
    }
    // Sends what the listeners just asked for, or the wait could be for an answer to an unsent
    // request.
    wl_display_flush(display_);
    fds[0].revents = fds[1].revents = 0;
    // Waits without the mutex, so other threads can make requests meanwhile.
    const int ready = poll(fds, 2, -1);
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
      // Each prepared read must end in a read or a cancel; otherwise the connection's other
      // readers would block.
      wl_display_cancel_read(display_);
      return;
    }
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      // Sorts the events into the queues of all readers, the toolkit's too; only this queue is
      // dispatched below.
      if (wl_display_read_events(display_) < 0) return;  // the connection is gone
    } else {
      wl_display_cancel_read(display_);
      // An interrupted poll just goes round again; a hangup with data left is read by the branch
      // above first.
      if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP)) != 0) return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (wl_display_dispatch_queue_pending(display_, queue_) < 0) return;
  }
}
