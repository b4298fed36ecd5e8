#include "platform/x11/x_pointer.h"

#include "platform/x11/shm_presenter.h"

// The root window's coordinates are the desktop's device pixels.
PointAPI XPointer::Read() {
  int32_t x = monitor_.X, y = monitor_.Y;  // where the server does not answer: (0, 0)
  presenter_.CursorPos(x, y);
  return PointAPI{x - monitor_.X, y - monitor_.Y};
}

void XPointer::PutAt(int32_t x, int32_t y) {
  presenter_.SetCursorPos(monitor_.X + x, monitor_.Y + y);
}

void XPointer::PutBy(int32_t dx, int32_t dy) { presenter_.MoveCursorBy(dx, dy); }
