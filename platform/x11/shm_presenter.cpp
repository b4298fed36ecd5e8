#include "platform/x11/shm_presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/x11/x_wire.h"

namespace {

constexpr uint8_t kDepth = 24;
constexpr int32_t kMaxSide = 65535;  // the protocol's 16-bit sizes

// The screen's own layout is the surface's: 32 bits a pixel, least significant byte first,
// red, green and blue in the three low bytes from the top down.
bool SurfaceLayout(const xcb_setup_t* setup, const xcb_screen_t* screen) {
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  if (screen->root_depth != kDepth) return false;
  bool pixmap_ok = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
    if (it.data->depth == kDepth) pixmap_ok = it.data->bits_per_pixel == 32;
  if (!pixmap_ok) return false;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    if (d.data->depth != kDepth) continue;
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != screen->root_visual) continue;
      return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
             v.data->green_mask == 0x00FF00 && v.data->blue_mask == 0x0000FF;
    }
  }
  return false;
}

// Copies a row into the segment with stores that go around the cache: the frame is for the
// server to read, and written through the cache it would push out the scene and the surface
// that the next frame's render works on. Ends with StreamFence.
void StreamCopy(uint8_t* dst, const uint8_t* src, size_t bytes) {
#if defined(__SSE2__)
  size_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;  // to a 16-byte boundary
  if (head > bytes) head = bytes;
  std::memcpy(dst, src, head);
  dst += head;
  src += head;
  bytes -= head;
  for (; bytes >= 16; bytes -= 16, dst += 16, src += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
#endif
  std::memcpy(dst, src, bytes);
}

// The streamed rows are in memory before the server is told to read them.
void StreamFence() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

std::unique_ptr<ShmPresenter> ShmPresenter::Connect(const std::function<bool(XWire&)>& same_server,
                                                    bool use_present) {
  std::unique_ptr<XWire> wire = XWire::Connect();
  if (wire == nullptr || wire->ShmOpcode() == 0) return nullptr;
  if (wire->ScreenCount() != 1) return nullptr;  // one screen, so that its root is the cursor's
  const xcb_screen_t* screen = wire->FirstScreen();
  if (!SurfaceLayout(wire->Setup(), screen)) return nullptr;
  if (!same_server(*wire)) return nullptr;

  const xcb_window_t root = screen->root;
  const xcb_gcontext_t gc = wire->NewId();
  if (gc == 0) return nullptr;
  wire->CreateGc(gc, root, XCB_GC_GRAPHICS_EXPOSURES, 0);
  wire->Flush();
  std::unique_ptr<ShmPresenter> presenter(new ShmPresenter(std::move(wire)));
  presenter->root_ = root;
  presenter->gc_ = gc;
  presenter->present_ = use_present && presenter->wire_->PresentOpcode() != 0;
  presenter->present_frames_ = presenter->present_ && presenter->wire_->ShmPixmaps();
  return presenter;
}

ShmPresenter::ShmPresenter(std::unique_ptr<XWire> wire) : wire_(std::move(wire)) {}

ShmPresenter::~ShmPresenter() {
  ReleaseSegment();
  wire_->FreeGc(gc_);
  wire_->Flush();
}

void ShmPresenter::CursorPos(int32_t& x, int32_t& y) {
  int16_t px, py;
  if (!wire_->QueryPointer(root_, px, py)) return;  // no server: the position stays
  x = px;
  y = py;
}

void ShmPresenter::SetCursorPos(int32_t x, int32_t y) {
  // Like Qt, the pointer is warped only when it is somewhere else.
  int32_t now_x = x + 1, now_y = y;
  CursorPos(now_x, now_y);
  if (now_x != x || now_y != y) {
    wire_->WarpPointer(root_, int16_t(x), int16_t(y));
    // Carried out before anything the caller asks of the server next, on its own connection.
    wire_->WaitFor(wire_->Mark());
  }
  cursor_set_since_put_ = true;
  SendHeld();  // the cursor's round trips are answered: now the server may copy
}

void ShmPresenter::MoveCursorBy(int32_t dx, int32_t dy) {
  if (dx != 0 || dy != 0) {
    wire_->WarpPointer(XCB_NONE, int16_t(dx), int16_t(dy));  // no window: relative
    wire_->WaitFor(wire_->Mark());
  }
  cursor_set_since_put_ = true;
  SendHeld();
}

bool ShmPresenter::RemoteDesktop() const { return wire_->RemoteDesktop(); }

void ShmPresenter::ShowHeld() { SendHeld(); }

void ShmPresenter::WaitForServer() {
  for (Buffer& b : buffers_)
    if (b.Busy) AwaitIdle(b);
  if (!pending_) return;
  pending_ = false;
  wire_->WaitFor(pending_mark_);
}

// A presentation still waiting for its blank would land over what the caller paints, or
// where the picture no longer is.
void ShmPresenter::Forget(const void* owner) {
  if (holding_ && held_.Owner == owner) holding_ = false;
  if (queued_ && queued_frame_.Owner == owner) queued_ = false;
  for (Buffer& b : buffers_)
    if (b.Busy && b.Owner == owner) AwaitIdle(b);
}

// Asks the server to show the frame in the segment.
void ShmPresenter::Send(const Frame& f) {
  wire_->ShmPutImage(f.Window, gc_, f.W, f.H, f.X, f.Y, kDepth, segment_);
  pending_mark_ = wire_->Mark();
  pending_ = true;
  wire_->Flush();
}

void ShmPresenter::SendHeld() {
  if (!holding_) return;
  holding_ = false;
  Send(held_);
}

void ShmPresenter::ReleaseSegment() {
  holding_ = false;  // its pixels go with the segment
  queued_ = false;
  WaitForServer();
  for (Buffer& b : buffers_) {
    if (b.Made) wire_->FreePixmap(b.Pixmap);
    b.Made = false;
  }
  if (segment_ != 0) wire_->ShmDetach(segment_);
  if (memory_ != nullptr) shmdt(memory_);
  segment_ = 0;
  memory_ = nullptr;
  shm_id_ = -1;
  bytes_ = 0;
}

// Any failure leaves the pictures to the caller from then on.
bool ShmPresenter::Reserve(uint64_t bytes) {
  if (bytes <= bytes_) return true;
  ReleaseSegment();
  shm_id_ = shmget(IPC_PRIVATE, size_t(bytes), IPC_CREAT | 0600);
  if (shm_id_ < 0) {
    broken_ = true;
    return false;
  }
  void* memory = shmat(shm_id_, nullptr, 0);
  if (reinterpret_cast<intptr_t>(memory) == -1) {  // shmat fails with (void*)-1
    shmctl(shm_id_, IPC_RMID, nullptr);
    shm_id_ = -1;
    broken_ = true;
    return false;
  }
  memory_ = static_cast<uint8_t*>(memory);
  segment_ = wire_->NewId();
  // The server writes into no segment of ours, but makes pixmaps only over writable ones.
  const bool attached =
      segment_ != 0 && wire_->ShmAttach(segment_, uint32_t(shm_id_), !present_frames_);
  shmctl(shm_id_, IPC_RMID, nullptr);  // goes once both sides have let go of it
  if (!attached) {                     // a server that cannot see our memory (another machine)
    segment_ = 0;
    ReleaseSegment();
    broken_ = true;
    return false;
  }
  bytes_ = bytes;
  return true;
}

// The frame's rows, w pixels each with no gap, at offset of the segment.
void ShmPresenter::CopyIn(uint64_t offset, const Frame& f, const Image& from, int32_t from_x,
                          int32_t from_y) {
  const size_t row_bytes = size_t(f.W) * 4;
  for (int32_t row = 0; row < f.H; ++row)
    StreamCopy(memory_ + offset + size_t(row) * row_bytes,
               reinterpret_cast<const uint8_t*>(from.Row(from_y + row) + from_x), row_bytes);
  StreamFence();
  ++puts_;
}

bool ShmPresenter::DepthOk(uint32_t window) {
  if (window == checked_window_) return window_ok_;
  checked_window_ = window;
  uint8_t depth = 0;
  window_ok_ = wire_->WindowDepth(window, depth) && depth == kDepth;
  return window_ok_;
}

bool ShmPresenter::Put(const void* owner, uint32_t window, int32_t x, int32_t y, int32_t w,
                       int32_t h, const Image& from, int32_t from_x, int32_t from_y) {
  if (broken_ || wire_->Broken() || from.pixels == nullptr) return false;
  if (w <= 0 || h <= 0) {  // nothing of the picture is in the window
    Forget(owner);
    return true;
  }
  if (w > kMaxSide || h > kMaxSide) return false;
  if (from_x < 0 || from_y < 0 || int64_t(from_x) + w > from.w || int64_t(from_y) + h > from.h)
    return false;  // not all within the source
  if (!DepthOk(window)) return false;
  const Frame frame{owner, window, uint16_t(w), uint16_t(h), int16_t(x), int16_t(y)};
  // A held frame of the same place is replaced unseen; one of another place is shown first.
  if (holding_ && (held_.Owner != owner || held_.Window != window)) SendHeld();
  holding_ = false;
  // The whole source fits (twice with Present: a pixmap each for two frames), so that a
  // picture uncovered bit by bit does not grow it again.
  const uint64_t source = uint64_t(from.stride) * 4 * uint64_t(from.h);
  if (!Reserve(PresentFrames() ? 2 * HalfOf(source) : source)) return false;
  if (PresentFrames()) {
    Present(frame, from, from_x, from_y);
    return true;
  }

  // Copy the rows into the segment once the server has read the previous frame.
  WaitForServer();
  CopyIn(0, frame, from, from_x, from_y);
  // The server copies a frame into the window in one piece, and answers nothing meanwhile.
  // When the cursor was captured since the last frame, as a tick does, the next tick reads
  // and puts it back first thing, and would wait for that copy: the frame is held until
  // then (or until the event loop is about to wait), so the copy runs beside the render.
  if (cursor_set_since_put_) {
    held_ = frame;
    holding_ = true;
  } else {
    Send(frame);
  }
  cursor_set_since_put_ = false;
  return true;
}
