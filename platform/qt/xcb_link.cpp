#include "platform/qt/xcb_link.h"

#include <unistd.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/qt/x_wire.h"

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

struct XcbLink::Shared {
  std::unique_ptr<XWire> Wire;
  xcb_window_t Root = 0;
  xcb_gcontext_t Gc = 0;
  bool Broken = false;  // no segment could be made or shared with the server

  // The shared segment the pixels go through, grown to the largest picture put.
  uint32_t Segment = 0;
  int ShmId = -1;
  uint8_t* Memory = nullptr;
  uint64_t Bytes = 0;

  // The round trip after the latest put: once it is answered, the server has read the
  // segment and it may be written again.
  bool Pending = false;
  uint64_t PendingMark = 0;

  // A frame copied into the segment whose put waits for the tick's cursor read (see Put).
  struct Frame {
    const QWidget* Picture = nullptr;
    xcb_window_t Window = 0;
    uint16_t W = 0, H = 0;
    int16_t X = 0, Y = 0;
  };
  Frame Held;
  bool Holding = false;
  bool CursorSetSincePut = false;

  // The depth of the latest window put into.
  xcb_window_t CheckedWindow = 0;
  bool WindowOk = false;

  int64_t Puts = 0;

  void WaitForServer() {
    if (!Pending) return;
    Pending = false;
    Wire->WaitFor(PendingMark);
  }

  // Asks the server to show the frame in the segment.
  void Send(const Frame& f) {
    Wire->ShmPutImage(f.Window, Gc, f.W, f.H, f.X, f.Y, kDepth, Segment);
    PendingMark = Wire->Mark();
    Pending = true;
    Wire->Flush();
  }

  void SendHeld() {
    if (!Holding) return;
    Holding = false;
    Send(Held);
  }

  void ReleaseSegment() {
    Holding = false;  // its pixels go with the segment
    WaitForServer();
    if (Segment != 0) Wire->ShmDetach(Segment);
    if (Memory != nullptr) shmdt(Memory);
    Segment = 0;
    Memory = nullptr;
    ShmId = -1;
    Bytes = 0;
  }

  // Any failure leaves the pictures to Qt from then on.
  bool Reserve(uint64_t bytes) {
    if (bytes <= Bytes) return true;
    ReleaseSegment();
    ShmId = shmget(IPC_PRIVATE, size_t(bytes), IPC_CREAT | 0600);
    if (ShmId < 0) {
      Broken = true;
      return false;
    }
    void* memory = shmat(ShmId, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
      shmctl(ShmId, IPC_RMID, nullptr);
      ShmId = -1;
      Broken = true;
      return false;
    }
    Memory = static_cast<uint8_t*>(memory);
    Segment = Wire->NewId();
    const bool attached = Segment != 0 && Wire->ShmAttach(Segment, uint32_t(ShmId));
    shmctl(ShmId, IPC_RMID, nullptr);  // goes once both sides have let go of it
    if (!attached) {  // a server that cannot see our memory (another machine)
      Segment = 0;
      ReleaseSegment();
      Broken = true;
      return false;
    }
    Bytes = bytes;
    return true;
  }

  bool DepthOk(xcb_window_t window) {
    if (window == CheckedWindow) return WindowOk;
    CheckedWindow = window;
    uint8_t depth = 0;
    WindowOk = Wire->WindowDepth(window, depth) && depth == kDepth;
    return WindowOk;
  }
};

namespace {

// Interns an atom of a name no other process uses through Qt's connection; the link's own
// connection finds it only on the same server.
bool SameServer(xcb_connection_t* qt, XWire& wire) {
  char name[64];
  std::snprintf(name, sizeof name, "_FIELDLINES_LINK_%ld_%llx", long(getpid()),
                static_cast<unsigned long long>(
                    std::chrono::steady_clock::now().time_since_epoch().count()));
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      qt, xcb_intern_atom(qt, 0, uint16_t(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return false;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return wire.HasAtom(name, atom);
}

}  // namespace

std::unique_ptr<XcbLink> XcbLink::Make() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  if (qEnvironmentVariableIsSet("FIELDLINES_NO_XCB_LINK")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr || primary->devicePixelRatio() != 1.0) return nullptr;

  std::unique_ptr<XWire> wire = XWire::Connect();
  if (wire == nullptr || wire->ShmOpcode() == 0) return nullptr;
  if (wire->ScreenCount() != 1) return nullptr;  // one screen, so that its root is the cursor's
  const xcb_screen_t* screen = wire->FirstScreen();
  if (!SurfaceLayout(wire->Setup(), screen)) return nullptr;
  if (!SameServer(x11->connection(), *wire)) return nullptr;

  auto shared = std::make_unique<Shared>();
  shared->Root = screen->root;
  shared->Gc = wire->NewId();
  if (shared->Gc == 0) return nullptr;
  wire->CreateGc(shared->Gc, screen->root, XCB_GC_GRAPHICS_EXPOSURES, 0);
  wire->Flush();
  shared->Wire = std::move(wire);
  return std::unique_ptr<XcbLink>(new XcbLink(std::move(shared)));
}

XcbLink::XcbLink(std::unique_ptr<Shared> shared) : s_(std::move(shared)) {}

XcbLink::~XcbLink() {
  s_->ReleaseSegment();
  s_->Wire->FreeGc(s_->Gc);
  s_->Wire->Flush();
}

void XcbLink::CursorPos(int32_t& x, int32_t& y) {
  int16_t px, py;
  if (!s_->Wire->QueryPointer(s_->Root, px, py)) return;  // no server: the position stays
  x = px;
  y = py;
}

void XcbLink::SetCursorPos(int32_t x, int32_t y) {
  // Like Qt, the pointer is warped only when it is somewhere else.
  int32_t now_x = x + 1, now_y = y;
  CursorPos(now_x, now_y);
  if (now_x != x || now_y != y) {
    s_->Wire->WarpPointer(s_->Root, int16_t(x), int16_t(y));
    // Carried out before anything Qt asks of the server next, on its own connection.
    s_->Wire->WaitFor(s_->Wire->Mark());
  }
  s_->CursorSetSincePut = true;
  s_->SendHeld();  // the cursor's round trips are answered: now the server may copy
}

void XcbLink::MoveCursorBy(int32_t dx, int32_t dy) {
  if (dx != 0 || dy != 0) {
    s_->Wire->WarpPointer(XCB_NONE, int16_t(dx), int16_t(dy));  // no window: relative
    s_->Wire->WaitFor(s_->Wire->Mark());
  }
  s_->CursorSetSincePut = true;
  s_->SendHeld();
}

void XcbLink::ShowHeld() { s_->SendHeld(); }

void XcbLink::WaitForServer() { s_->WaitForServer(); }

void XcbLink::Forget(const QWidget& picture) {
  if (s_->Holding && s_->Held.Picture == &picture) s_->Holding = false;
}

bool XcbLink::Put(QWidget& picture, const void* bits, int32_t w, int32_t h) {
  if (s_->Broken || s_->Wire->Broken() || bits == nullptr || !picture.isVisible()) return false;
  if (w < picture.width() || h < picture.height()) return false;  // strips to fill: Qt does it
  QWindow* handle = picture.window()->windowHandle();
  if (handle == nullptr || !handle->isExposed() || handle->devicePixelRatio() != 1.0)
    return false;

  // The part of the picture its ancestors leave visible, in the window's coordinates; a
  // sibling stacked above any of them over that part leaves the picture to Qt.
  QRect visible = picture.rect();
  QPoint origin(0, 0);  // the picture's (0, 0) in the current widget's parent
  for (QWidget* widget = &picture; !widget->isWindow(); widget = widget->parentWidget()) {
    QWidget* parent = widget->parentWidget();
    if (parent == nullptr) return false;
    visible.translate(widget->pos());
    origin += widget->pos();
    bool above = false;
    for (QObject* child : parent->children()) {
      if (child == widget) {
        above = true;
        continue;
      }
      if (!above || !child->isWidgetType()) continue;
      auto* sibling = static_cast<QWidget*>(child);
      if (!sibling->isWindow() && sibling->isVisible() && sibling->geometry().intersects(visible))
        return false;
    }
    visible &= parent->rect();
  }
  if (visible.isEmpty()) {  // nothing of the picture is in the window
    Forget(picture);
    return true;
  }
  const int32_t vw = visible.width(), vh = visible.height();
  if (vw > kMaxSide || vh > kMaxSide) return false;
  const xcb_window_t window = xcb_window_t(handle->winId());
  if (!s_->DepthOk(window)) return false;
  const Shared::Frame frame{&picture, window, uint16_t(vw), uint16_t(vh), int16_t(visible.x()),
                           int16_t(visible.y())};
  // A held frame of the same place is replaced unseen; one of another place is shown first.
  if (s_->Holding && (s_->Held.Picture != &picture || s_->Held.Window != window)) s_->SendHeld();
  s_->Holding = false;
  if (!s_->Reserve(uint64_t(w) * uint64_t(h) * 4)) return false;

  // Copy the visible rows into the segment once the server has read the previous frame.
  s_->WaitForServer();
  const auto* src = static_cast<const uint8_t*>(bits);
  const int32_t sx = visible.x() - origin.x(), sy = visible.y() - origin.y();
  for (int32_t row = 0; row < vh; ++row)
    StreamCopy(s_->Memory + size_t(row) * size_t(vw) * 4,
               src + (size_t(sy + row) * size_t(w) + size_t(sx)) * 4, size_t(vw) * 4);
  StreamFence();
  ++s_->Puts;
  // The server copies a frame into the window in one piece, and answers nothing meanwhile.
  // When the cursor was captured since the last frame, as a tick does, the next tick reads
  // and puts it back first thing, and would wait for that copy: the frame is held until
  // then (or until the event loop is about to wait), so the copy runs beside the render.
  if (s_->CursorSetSincePut) {
    s_->Held = frame;
    s_->Holding = true;
  } else {
    s_->Send(frame);
  }
  s_->CursorSetSincePut = false;
  return true;
}

uint64_t XcbLink::SegmentBytes() const { return s_->Bytes; }
int64_t XcbLink::Puts() const { return s_->Puts; }
