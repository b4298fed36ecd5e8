#include "platform/qt/xcb_link.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/window_core.h"
#include "platform/x11/shm_presenter.h"
#include "platform/x11/x_wire.h"

namespace {

// Interns an atom of a name no other process uses through Qt's connection; the link's own
// connection finds it only on the same server.
bool SameServer(xcb_connection_t* qt, XWire& wire) {
  char name[64];
  std::snprintf(
      name, sizeof name, "_FIELDLINES_LINK_%ld_%llx", long(getpid()),
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(qt, xcb_intern_atom(qt, 0, uint16_t(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return false;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return wire.HasAtom(name, atom);
}

}  // namespace

std::unique_ptr<XcbLink> XcbLink::Make(bool use_present) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  if (qEnvironmentVariableIsSet("FIELDLINES_NO_XCB_LINK")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  if (QGuiApplication::primaryScreen() == nullptr) return nullptr;

  std::unique_ptr<ShmPresenter> presenter = ShmPresenter::Connect(
      [qt = x11->connection()](XWire& wire) { return SameServer(qt, wire); }, use_present);
  if (presenter == nullptr) return nullptr;
  return std::unique_ptr<XcbLink>(new XcbLink(std::move(presenter)));
}

XcbLink::XcbLink(std::unique_ptr<ShmPresenter> presenter) : presenter_(std::move(presenter)) {}

XcbLink::~XcbLink() = default;

void XcbLink::CursorPos(int32_t& x, int32_t& y) { presenter_->CursorPos(x, y); }
void XcbLink::SetCursorPos(int32_t x, int32_t y) { presenter_->SetCursorPos(x, y); }
void XcbLink::MoveCursorBy(int32_t dx, int32_t dy) { presenter_->MoveCursorBy(dx, dy); }
void XcbLink::ShowHeld() { presenter_->ShowHeld(); }
void XcbLink::WaitForServer() { presenter_->WaitForServer(); }
void XcbLink::Forget(const QWidget& picture) { presenter_->Forget(&picture); }
uint64_t XcbLink::SegmentBytes() const { return presenter_->SegmentBytes(); }
int64_t XcbLink::Puts() const { return presenter_->Puts(); }
bool XcbLink::Paced() const { return presenter_->Paced(); }
int XcbLink::Fd() const { return presenter_->Fd(); }
void XcbLink::ReadArrived() { presenter_->ReadArrived(); }
bool XcbLink::Waiting() const { return presenter_->Waiting(); }
int64_t XcbLink::Completions() const { return presenter_->Completions(); }
int64_t XcbLink::Presented() const { return presenter_->Presented(); }

void XcbLink::NotifyNextBlank(const QWidget& window) {
  if (QWindow* handle = window.windowHandle())
    presenter_->NotifyNextBlank(uint32_t(handle->winId()));
}

bool XcbLink::Put(QWidget& picture, const void* bits, int32_t w, int32_t h) {
  if (bits == nullptr || !picture.isVisible()) return false;
  QWindow* handle = picture.window()->windowHandle();
  if (handle == nullptr || !handle->isExposed()) return false;
  // The X window's coordinates are device pixels; the widgets' are layout pixels.
  const double ratio = handle->devicePixelRatio();
  if (w < DevicePixels(picture.width(), ratio) || h < DevicePixels(picture.height(), ratio))
    return false;  // strips to fill: Qt does it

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
  // The visible part in device pixels of the image: its edges as the picture's own, rounded
  // as the picture's size is, and the image at the picture's place rounded as a position.
  // An empty visible part (nothing of the picture is in the window) makes the presenter
  // drop the picture's held frame and show nothing.
  const QRect part = visible.translated(-origin);
  const int32_t left = DevicePixels(part.x(), ratio);
  const int32_t top = DevicePixels(part.y(), ratio);
  const int32_t right = std::min(DevicePixels(part.x() + part.width(), ratio), w);
  const int32_t bottom = std::min(DevicePixels(part.y() + part.height(), ratio), h);
  const PixelRows image{bits, size_t(w) * 4, h};
  return presenter_->Put(&picture, uint32_t(handle->winId()),
                         DevicePixels(origin.x(), ratio) + left,
                         DevicePixels(origin.y(), ratio) + top, std::max(right - left, 0),
                         std::max(bottom - top, 0), image, left, top);
}
