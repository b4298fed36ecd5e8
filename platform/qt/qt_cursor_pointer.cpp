/*
 * Converts between Qt's logical cursor positions and device pixels counted from the monitor's top
 * left. Read and PutAt need SetMonitor first; PutBy does not use the origin.
 */
#include "platform/qt/qt_cursor_pointer.h"

#include <QCursor>
#include <QScreen>
#include <cmath>

// Qt keeps a screen's top left in the desktop's device pixels and scales only its size.
PointAPI QtCursorPointer::Read() {
  QScreen* screen = screen_();
  const qreal r = screen->devicePixelRatio();
  // The origin goes before scaling: at ratio 2, monitor X 1920 and cursor 2020 give 200.
  const QPoint p = QCursor::pos(screen) - QPoint(monitor_.X, monitor_.Y);
  return PointAPI{int32_t(std::lrint(p.x() * r)), int32_t(std::lrint(p.y() * r))};
}

void QtCursorPointer::PutAt(int32_t x, int32_t y) {
  QScreen* screen = screen_();
  const qreal r = screen->devicePixelRatio();
  QCursor::setPos(screen, monitor_.X + int(std::lrint(x / r)), monitor_.Y + int(std::lrint(y / r)));
}

void QtCursorPointer::PutBy(int32_t dx, int32_t dy) {
  QScreen* screen = screen_();
  const qreal r = screen->devicePixelRatio();
  QCursor::setPos(screen,
                  QCursor::pos(screen) + QPoint(int(std::lrint(dx / r)), int(std::lrint(dy / r))));
}
