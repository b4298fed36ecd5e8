#pragma once
// The pointer device of Qt's Wayland platform: the cursor that the compositor's relative
// motion moves, held on the picture by its pointer lock while flying (wayland_link.h).

#include <functional>

#include "platform/core/pointer_device.h"

class QWidget;
class WaylandLink;

class WaylandPointer final : public PointerDevice {
 public:
  // link outlives the device; picture gives the widget the lock holds the pointer on.
  WaylandPointer(WaylandLink& link, std::function<QWidget*()> picture)
      : link_(link), picture_(std::move(picture)) {}

  void SetMonitor(const DeviceRect&) override {}  // the cursor is the motion's, on no monitor
  PointAPI Read() override;
  void PutAt(int32_t x, int32_t y) override;
  void PutBy(int32_t dx, int32_t dy) override;
  void Hold(bool held) override;

 private:
  WaylandLink& link_;
  std::function<QWidget*()> picture_;
};
