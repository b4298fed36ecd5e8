#pragma once
// An event queue of our own on a Wayland connection that a toolkit made and keeps (Qt's), the
// globals bound through it, and the thread that reads and dispatches it.
//
// A queue's events are dispatched only by whoever reads for that queue. The toolkit reads and
// dispatches its own queue in its own way, so this queue has its own reader: a thread that
// prepares a read of this queue, waits for the connection, reads, and dispatches what came
// (libwayland's way for several readers of one connection). The listeners of the objects on
// this queue run on that thread, always with Mutex() held; a caller on another thread takes
// the same mutex around what it shares with them.

#include <mutex>
#include <thread>

struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_subcompositor;
struct zwp_pointer_constraints_v1;
struct zwp_relative_pointer_manager_v1;

class WaylandQueue {
 public:
  // The globals this program uses, each null where the compositor does not offer it.
  struct Globals {
    wl_compositor* Compositor = nullptr;
    wl_subcompositor* Subcompositor = nullptr;
    wl_shm* Shm = nullptr;
    zwp_pointer_constraints_v1* PointerConstraints = nullptr;
    zwp_relative_pointer_manager_v1* RelativePointers = nullptr;
    // The first seat, not bound: its user binds it and sets its listener at once, before
    // the reader can dispatch an event of it.
    uint32_t SeatName = 0;
    uint32_t SeatVersion = 0;
  };

  // Binds the globals on display (one round trip) and starts the reader. display outlives
  // this object. With hide_pointer_globals the compositor is taken to offer neither pointer
  // constraints nor relative pointers (to try a compositor that has neither).
  WaylandQueue(wl_display* display, bool hide_pointer_globals);
  ~WaylandQueue();
  WaylandQueue(const WaylandQueue&) = delete;
  WaylandQueue& operator=(const WaylandQueue&) = delete;

  wl_display* Display() const { return display_; }
  wl_event_queue* Queue() const { return queue_; }
  const Globals& Bound() const { return globals_; }
  wl_registry* Registry() const { return registry_; }
  std::mutex& Mutex() const { return mutex_; }

  // A wrapper of an object of another queue whose new objects come to this queue; destroy
  // it with wl_proxy_wrapper_destroy.
  void* Wrap(void* proxy) const;
  // Sends what was asked for (requests from threads other than the reader wait otherwise).
  void Flush() const;

 private:
  void Read();

  wl_display* display_;
  wl_event_queue* queue_;
  wl_registry* registry_ = nullptr;
  Globals globals_;
  bool hide_pointer_globals_;
  mutable std::mutex mutex_;
  int stop_fd_ = -1;  // an eventfd that ends the reader
  std::thread reader_;
};
