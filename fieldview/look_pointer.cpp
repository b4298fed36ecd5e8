/*
 * Turns pointer positions into travel by comparing them with the picture's centre, measured in
 * device pixels from the monitor's top left. Hold clears the centring, the next Read centres the
 * pointer, and later reads return the offset and undo it.
 */
#include "fieldview/look_pointer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "platform/core/pointer_device.h"

void LookPointer::Hold(bool held) {
  // A repeated call must not clear centred_, or the next read would recentre and drop its travel.
  if (held == held_) return;
  held_ = held;
  centred_ = false;
  device_.Hold(held);
}

Travel LookPointer::Read(QWidget& picture) {
  if (!held_) return {};
  // The monitor in the desktop's device pixels (Qt keeps a screen's top left so and scales
  // its size), and the picture's centre about its top left.
  QScreen* screen =
      picture.screen() != nullptr ? picture.screen() : QGuiApplication::primaryScreen();
  const QRect g = screen->geometry();
  const qreal r = screen->devicePixelRatio();
  const DeviceRect monitor{g.x(), g.y(), int32_t(std::lrint(g.width() * r)),
                           int32_t(std::lrint(g.height() * r))};
  device_.SetMonitor(monitor);
  // The top left is taken off before scaling: with a screen at (1920, 0), ratio 2 and a centre at
  // (2420, 300), the offset (500, 300) becomes (1000, 600).
  const QPoint centre =
      picture.mapToGlobal(QPoint(picture.width() / 2, picture.height() / 2)) - g.topLeft();
  const int32_t cx = int32_t(std::lrint(centre.x() * r));
  const int32_t cy = int32_t(std::lrint(centre.y() * r));
  const bool moved =
      monitor.X != monitor_.X || monitor.Y != monitor_.Y || cx != centre_x_ || cy != centre_y_;
  if (!centred_ || moved) {
    device_.PutAt(cx, cy);
    centred_ = true;
    monitor_ = monitor;
    centre_x_ = cx;
    centre_y_ = cy;
    return {};
  }
  const PointAPI now = device_.Read();
  const Travel travel{int64_t(now.x) - cx, int64_t(now.y) - cy};
  if (travel.dx != 0 || travel.dy != 0) device_.PutBy(int32_t(-travel.dx), int32_t(-travel.dy));
  return travel;
}
