#pragma once
// The pointer device of Qt's cursor (QCursor::pos and setPos), where neither the viewer's own
// X connection nor a Wayland compositor's lock serves: Qt speaks the screen's logical pixels
// about the desktop, the device the monitor's device pixels.

#include <functional>

#include "platform/core/pointer_device.h"

class QScreen;

class QtCursorPointer final : public PointerDevice {
 public:
  // screen gives the monitor that shows the window.
  explicit QtCursorPointer(std::function<QScreen*()> screen) : screen_(std::move(screen)) {}

  void SetMonitor(const DeviceRect& monitor) override { monitor_ = monitor; }
  PointAPI Read() override;
  void PutAt(int32_t x, int32_t y) override;
  void PutBy(int32_t dx, int32_t dy) override;
  void Hold(bool) override {}

 private:
  std::function<QScreen*()> screen_;
  DeviceRect monitor_;
};
