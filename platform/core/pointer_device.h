#pragma once
// The pointer as mouse-look uses it: read where it is, put it back, hold it while flying.
// One device per window, chosen when the window is made: over the viewer's own X connection
// (platform/x11/x_pointer.h), the Wayland compositor's lock and relative motion
// (platform/qt/wayland_pointer.h) or Qt's cursor (platform/qt/qt_cursor_pointer.h); with no
// windowing library here, so that any window (the viewers' toolkit, the explorer) uses the
// same pieces.
//
// Coordinates are device pixels about the top left of the monitor that shows the window
// (SetMonitor, in the desktop's device pixels, before each use).

#include <cstdint>

#include "platform/core/toolkit.h"

// A rectangle of the desktop in device pixels.
struct DeviceRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

class PointerDevice {
 public:
  virtual ~PointerDevice() = default;
  // The monitor that shows the window now.
  virtual void SetMonitor(const DeviceRect& monitor) = 0;
  virtual PointAPI Read() = 0;
  // Puts the pointer at (x, y) outright.
  virtual void PutAt(int32_t x, int32_t y) = 0;
  // Moves it by (dx, dy) from wherever it is now, so that travel since the last read is kept.
  virtual void PutBy(int32_t dx, int32_t dy) = 0;
  // While held (flying, the window active) the pointer is the viewer's: a device that needs
  // the window system's consent (a pointer lock) asks for it; the others do nothing.
  virtual void Hold(bool held) = 0;
};
