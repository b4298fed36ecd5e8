#include "platform/qt/pointer_choice.h"

#include "platform/qt/qt_cursor_pointer.h"
#include "platform/qt/wayland_pointer.h"
#include "platform/qt/xcb_link.h"
#include "platform/x11/x_pointer.h"

std::unique_ptr<PointerDevice> MakePointerDevice(XcbLink* link, WaylandLink* wayland,
                                                 std::function<QWidget*()> picture,
                                                 std::function<QScreen*()> screen) {
  if (wayland != nullptr) return std::make_unique<WaylandPointer>(*wayland, std::move(picture));
  if (link != nullptr) return std::make_unique<XPointer>(link->Presenter());
  return std::make_unique<QtCursorPointer>(std::move(screen));
}
