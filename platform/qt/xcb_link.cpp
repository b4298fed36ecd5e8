#include "platform/qt/xcb_link.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  xcb_connection_t* Connection = nullptr;
  xcb_window_t Root = 0;
  xcb_gcontext_t Gc = 0;
  bool Broken = false;  // no segment could be made or shared with the server

  // The shared segment the pixels go through, grown to the largest picture put.
  xcb_shm_seg_t Segment = 0;
  int ShmId = -1;
  uint8_t* Memory = nullptr;
  uint64_t Bytes = 0;

  // The round trip after the latest put: once its reply is in, the server has read the
  // segment and it may be written again.
  bool Pending = false;
  xcb_get_input_focus_cookie_t PendingCookie{};

  // The depth of the latest window put into.
  xcb_window_t CheckedWindow = 0;
  bool WindowOk = false;

  int64_t Puts = 0;

  void WaitForServer() {
    if (!Pending) return;
    Pending = false;
    std::free(xcb_get_input_focus_reply(Connection, PendingCookie, nullptr));
  }

  void ReleaseSegment() {
    WaitForServer();
    if (Segment != 0) xcb_shm_detach(Connection, Segment);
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
    Segment = xcb_generate_id(Connection);
    xcb_generic_error_t* error =
        xcb_request_check(Connection, xcb_shm_attach_checked(Connection, Segment, uint32_t(ShmId), 1));
    shmctl(ShmId, IPC_RMID, nullptr);  // goes once both sides have let go of it
    if (error != nullptr) {  // a server that cannot see our memory (another machine)
      std::free(error);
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
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, window), nullptr);
    WindowOk = g != nullptr && g->depth == kDepth;
    std::free(g);
    return WindowOk;
  }
};

std::unique_ptr<XcbLink> XcbLink::Make() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  if (qEnvironmentVariableIsSet("FIELDLINES_NO_XCB_LINK")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr || primary->devicePixelRatio() != 1.0) return nullptr;
  xcb_connection_t* c = x11->connection();
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  if (screens.rem != 1) return nullptr;  // one screen, so that its root is the cursor's
  const xcb_screen_t* screen = screens.data;
  if (!SurfaceLayout(setup, screen)) return nullptr;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm == nullptr || !shm->present) return nullptr;
  xcb_shm_query_version_reply_t* version =
      xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
  if (version == nullptr) return nullptr;
  std::free(version);

  auto shared = std::make_unique<Shared>();
  shared->Connection = c;
  shared->Root = screen->root;
  shared->Gc = xcb_generate_id(c);
  const uint32_t no_exposures = 0;
  xcb_create_gc(c, shared->Gc, screen->root, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  return std::unique_ptr<XcbLink>(new XcbLink(std::move(shared)));
}

XcbLink::XcbLink(std::unique_ptr<Shared> shared) : s_(std::move(shared)) {}

XcbLink::~XcbLink() {
  s_->ReleaseSegment();
  xcb_free_gc(s_->Connection, s_->Gc);
  xcb_flush(s_->Connection);
}

void XcbLink::CursorPos(int32_t& x, int32_t& y) {
  xcb_query_pointer_reply_t* p =
      xcb_query_pointer_reply(s_->Connection, xcb_query_pointer(s_->Connection, s_->Root), nullptr);
  if (p == nullptr) return;  // the connection is gone: the position stays as it was
  x = p->root_x;
  y = p->root_y;
  std::free(p);
}

void XcbLink::SetCursorPos(int32_t x, int32_t y) {
  // Like Qt, the pointer is warped only when it is somewhere else.
  int32_t now_x = x + 1, now_y = y;
  CursorPos(now_x, now_y);
  if (now_x == x && now_y == y) return;
  xcb_warp_pointer(s_->Connection, XCB_NONE, s_->Root, 0, 0, 0, 0, int16_t(x), int16_t(y));
  xcb_flush(s_->Connection);
}

bool XcbLink::Put(QWidget& picture, const void* bits, int32_t w, int32_t h) {
  if (s_->Broken || bits == nullptr || !picture.isVisible()) return false;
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
  if (visible.isEmpty()) return true;  // nothing of the picture is in the window
  const int32_t vw = visible.width(), vh = visible.height();
  if (vw > kMaxSide || vh > kMaxSide) return false;
  const xcb_window_t window = xcb_window_t(handle->winId());
  if (!s_->DepthOk(window)) return false;
  if (!s_->Reserve(uint64_t(w) * uint64_t(h) * 4)) return false;

  // Copy the visible rows into the segment once the server has read the previous frame.
  s_->WaitForServer();
  const auto* src = static_cast<const uint8_t*>(bits);
  const int32_t sx = visible.x() - origin.x(), sy = visible.y() - origin.y();
  for (int32_t row = 0; row < vh; ++row)
    StreamCopy(s_->Memory + size_t(row) * size_t(vw) * 4,
               src + (size_t(sy + row) * size_t(w) + size_t(sx)) * 4, size_t(vw) * 4);
  StreamFence();
  xcb_shm_put_image(s_->Connection, window, s_->Gc, uint16_t(vw), uint16_t(vh), 0, 0,
                    uint16_t(vw), uint16_t(vh), int16_t(visible.x()), int16_t(visible.y()),
                    kDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, s_->Segment, 0);
  s_->PendingCookie = xcb_get_input_focus(s_->Connection);
  s_->Pending = true;
  xcb_flush(s_->Connection);
  ++s_->Puts;
  return true;
}

uint64_t XcbLink::SegmentBytes() const { return s_->Bytes; }
int64_t XcbLink::Puts() const { return s_->Puts; }
