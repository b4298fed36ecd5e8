#pragma once
// The pointer that mouse-look reads, over the platform's pointer device: while held, each
// read gives the travel since the last one in device pixels and puts the pointer back at the
// picture's centre by exactly that travel, so that motion arriving in between turns the
// next tick.

#include <cstdint>

#include "platform/core/pointer_device.h"

class QWidget;

struct Travel {
  int64_t dx = 0;
  int64_t dy = 0;
};

class LookPointer {
 public:
  // device outlives the pointer.
  explicit LookPointer(PointerDevice& device) : device_(device) {}

  // Holds the pointer from the next read on, or lets it go.
  void Hold(bool held);
  bool Held() const { return held_; }
  // The travel since the last read; the first read after Hold, and the first after the
  // picture's centre moved on the desktop (the window moved), centres the pointer on picture
  // and gives none. Nothing while not held.
  Travel Read(QWidget& picture);

 private:
  PointerDevice& device_;
  bool held_ = false;
  bool centred_ = false;
  DeviceRect monitor_;  // where the centre was last put
  int32_t centre_x_ = 0, centre_y_ = 0;
};
