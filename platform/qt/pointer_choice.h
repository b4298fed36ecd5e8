#pragma once
// The pointer device of a window, chosen once when it is made: the compositor's on Qt's
// Wayland platform, the link's own connection on X where it works, Qt's cursor otherwise.
// The viewers' toolkit and the explorer choose through this one rule.

#include <functional>
#include <memory>

#include "platform/core/pointer_device.h"

class QScreen;
class QWidget;
class WaylandLink;
class XcbLink;

// link and wayland may be null (at most one is not) and outlive the device. picture gives
// the widget a Wayland lock holds the pointer on, screen the monitor that shows the window.
std::unique_ptr<PointerDevice> MakePointerDevice(XcbLink* link, WaylandLink* wayland,
                                                 std::function<QWidget*()> picture,
                                                 std::function<QScreen*()> screen);
