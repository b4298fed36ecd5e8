/*
 * Builds the pointer devices of a window. Wayland is tested first and gets a single device;
 * otherwise an X or Qt cursor device is made and a travel pointer is laid over it.
 */
#include "platform/qt/pointer_choice.h"

#include "platform/core/travel_pointer.h"
#include "platform/qt/qt_cursor_pointer.h"
#include "platform/qt/wayland_pointer.h"
#include "platform/qt/xcb_link.h"
#include "platform/x11/x_pointer.h"

ChosenPointer ChoosePointer(XcbLink* link, WaylandLink* wayland, std::function<QWidget*()> picture,
                            std::function<QScreen*()> screen, const std::string& program) {
  ChosenPointer chosen;
  if (wayland != nullptr) {
    chosen.pointer = std::make_unique<WaylandPointer>(*wayland, std::move(picture));
    return chosen;
  }
  if (link != nullptr)
    chosen.device = std::make_unique<XPointer>(link->Presenter());
  else
    chosen.device = std::make_unique<QtCursorPointer>(std::move(screen));
  // The device is on the heap, so this reference stays good when the struct's pointers are moved
  // elsewhere.
  chosen.pointer = std::make_unique<TravelPointer>(*chosen.device, program);
  return chosen;
}
