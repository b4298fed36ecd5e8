#pragma once
// The pointer device over the viewer's own X connection (shm_presenter.h): read with
// QueryPointer and put back with WarpPointer, with no library allocating on the way. The
// presenter's connection carries it, since a frame held back for the tick waits for the
// cursor's put (see ShmPresenter::Put).

#include "platform/core/pointer_device.h"

class ShmPresenter;

class XPointer final : public PointerDevice {
 public:
  // presenter outlives the device.
  explicit XPointer(ShmPresenter& presenter) : presenter_(presenter) {}

  void SetMonitor(const DeviceRect& monitor) override { monitor_ = monitor; }
  PointAPI Read() override;
  void PutAt(int32_t x, int32_t y) override;
  void PutBy(int32_t dx, int32_t dy) override;
  void Hold(bool) override {}  // the X server needs no consent: a put is enough

 private:
  ShmPresenter& presenter_;
  DeviceRect monitor_;
};
