#pragma once
// The compositor's refresh as frame callbacks (wl_surface.frame), for pacing a tick once per
// frame of the output that shows a window.
//
// A toolkit's surface asks for frame callbacks only when it draws; a tick that draws nothing
// (the frame would be the one shown) still needs the next refresh. So the callbacks are asked
// for on a surface of our own: one transparent pixel, a subsurface at the top left of the
// window's surface that takes no input and changes no pixel of the window. Each request
// commits it again (the pixel's damage makes the compositor paint the output's next frame),
// and the compositor answers once per refresh, like any surface it shows; while the window
// is not shown it does not answer.

#include <cstdint>

struct wl_buffer;
struct wl_callback;
struct wl_subsurface;
struct wl_surface;
class WaylandQueue;

class SurfaceFrames {
 public:
  // queue outlives this object.
  explicit SurfaceFrames(WaylandQueue& queue);
  ~SurfaceFrames();
  SurfaceFrames(const SurfaceFrames&) = delete;
  SurfaceFrames& operator=(const SurfaceFrames&) = delete;

  // The compositor offers what the pixel is made of (wl_compositor, wl_subcompositor, wl_shm).
  bool Available() const { return buffer_ != nullptr; }
  // Puts the pixel on parent (the toolkit's surface of the window), taking it off the one
  // before; again whenever the toolkit makes the window's surface anew.
  void Follow(wl_surface* parent);
  wl_surface* Parent() const { return parent_; }

  // Asks for the next frame; one request is answered once.
  void Request();
  // Readable (an eventfd) while a frame asked for is done and not yet taken.
  int Fd() const { return done_fd_; }
  // True when a frame asked for was done since the last call; makes Fd unreadable.
  bool TakeDone();

 private:
  static void Done(void* data, wl_callback* callback, uint32_t time);
  void Drop();  // the subsurface and a pending callback

  WaylandQueue& queue_;
  wl_buffer* buffer_ = nullptr;
  wl_surface* parent_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  wl_callback* callback_ = nullptr;  // shared with the listener
  int done_fd_ = -1;
};
