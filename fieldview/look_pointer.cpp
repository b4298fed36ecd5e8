#include "fieldview/look_pointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "platform/qt/wayland_link.h"
#include "platform/qt/xcb_link.h"

namespace {

QScreen* ScreenOf(QWidget& picture) {
  QScreen* screen = picture.screen();
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

void LookPointer::Hold(QWidget& picture, bool held) {
  if (held == held_) return;
  held_ = held;
  centred_ = false;
  if (wayland_ != nullptr) wayland_->Capture(&picture, held);
}

// The picture's centre in the desktop's device pixels: Qt keeps a screen's top left in device
// pixels and scales the rest.
LookPointer::Place LookPointer::Centre(QWidget& picture) const {
  QScreen* screen = ScreenOf(picture);
  const QPoint origin = screen->geometry().topLeft();
  const qreal r = screen->devicePixelRatio();
  const QPoint centre = picture.mapToGlobal(QPoint(picture.width() / 2, picture.height() / 2));
  return Place{origin.x() + std::lrint((centre.x() - origin.x()) * r),
               origin.y() + std::lrint((centre.y() - origin.y()) * r)};
}

LookPointer::Place LookPointer::Now(QWidget& picture) const {
  if (wayland_ != nullptr) {
    int32_t x = 0, y = 0;
    wayland_->CursorPos(x, y);
    return Place{x, y};
  }
  if (link_ != nullptr) {
    int32_t x = 0, y = 0;
    link_->CursorPos(x, y);
    return Place{x, y};
  }
  QScreen* screen = ScreenOf(picture);
  const QPoint origin = screen->geometry().topLeft();
  const qreal r = screen->devicePixelRatio();
  const QPoint p = QCursor::pos(screen);
  return Place{origin.x() + std::lrint((p.x() - origin.x()) * r),
               origin.y() + std::lrint((p.y() - origin.y()) * r)};
}

void LookPointer::PutAt(QWidget& picture, Place p) {
  if (wayland_ != nullptr) return wayland_->SetCursorPos(int32_t(p.x), int32_t(p.y));
  if (link_ != nullptr) return link_->SetCursorPos(int32_t(p.x), int32_t(p.y));
  QScreen* screen = ScreenOf(picture);
  const QPoint origin = screen->geometry().topLeft();
  const qreal r = screen->devicePixelRatio();
  QCursor::setPos(screen, origin.x() + int(std::lrint((p.x - origin.x()) / r)),
                  origin.y() + int(std::lrint((p.y - origin.y()) / r)));
}

void LookPointer::MoveBy(QWidget& picture, int64_t dx, int64_t dy) {
  if (wayland_ != nullptr) return wayland_->MoveCursorBy(int32_t(dx), int32_t(dy));
  if (link_ != nullptr) return link_->MoveCursorBy(int32_t(dx), int32_t(dy));
  QScreen* screen = ScreenOf(picture);
  const qreal r = screen->devicePixelRatio();
  QCursor::setPos(screen,
                  QCursor::pos(screen) + QPoint(int(std::lrint(dx / r)), int(std::lrint(dy / r))));
}

Travel LookPointer::Read(QWidget& picture) {
  if (!held_) return {};
  const Place centre = Centre(picture);
  if (!centred_) {
    PutAt(picture, centre);
    centred_ = true;
    return {};
  }
  const Place now = Now(picture);
  const Travel travel{now.x - centre.x, now.y - centre.y};
  if (travel.dx != 0 || travel.dy != 0) MoveBy(picture, -travel.dx, -travel.dy);
  return travel;
}
