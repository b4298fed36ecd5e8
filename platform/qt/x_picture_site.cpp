#include "platform/qt/x_picture_site.h"

#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/core/window_core.h"
#include "platform/qt/qt_widgets.h"

bool QtXPictureSite::Place(int32_t w, int32_t h, XPicturePlace& place) {
  QWidget& picture = picture_;
  if (!picture.isVisible()) return false;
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
  place.Window = uint32_t(handle->winId());
  place.X = DevicePixels(origin.x(), ratio) + left;
  place.Y = DevicePixels(origin.y(), ratio) + top;
  place.Width = std::max(right - left, 0);
  place.Height = std::max(bottom - top, 0);
  place.FromX = left;
  place.FromY = top;
  return true;
}

void QtXPictureSite::ShownDirectly() { picture_.ShownDirectly(); }
