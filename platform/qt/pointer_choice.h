#pragma once
// The pointer device of a window, chosen once when it is made: the compositor's on Qt's
// Wayland platform, the link's own connection on X where it works, Qt's cursor otherwise;
// where the pointer is put back (not on Wayland, whose cursor is the motion's own),
// mouse-look reads it through the travel pointer (platform/core/travel_pointer.h), which
// turns by the travel where a put-back does not hold. The display session
// (display_session.h) of every window chooses through this one rule.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/pointer_device.h"

class QScreen;
class QWidget;
class WaylandLink;
class XcbLink;

struct ChosenPointer {
  std::unique_ptr<PointerDevice> device;   // the X or Qt cursor device; null on Wayland
  std::unique_ptr<PointerDevice> pointer;  // the one mouse-look uses (over device)
};

// link and wayland may be null (at most one is not) and outlive the devices. picture gives
// the widget a Wayland lock holds the pointer on, screen the monitor that shows the window;
// program names the program in the line the travel pointer may write.
ChosenPointer ChoosePointer(XcbLink* link, WaylandLink* wayland, std::function<QWidget*()> picture,
                            std::function<QScreen*()> screen, const std::string& program);
