/*
 * Forwards reads, moves and holds to the link, asking for the picture widget anew at each Hold,
 * even a release.
 */
#include "platform/qt/wayland_pointer.h"

#include "platform/qt/wayland_link.h"

PointAPI WaylandPointer::Read() {
  PointAPI p{0, 0};
  link_.CursorPos(p.x, p.y);
  return p;
}

void WaylandPointer::PutAt(int32_t x, int32_t y) { link_.SetCursorPos(x, y); }
void WaylandPointer::PutBy(int32_t dx, int32_t dy) { link_.MoveCursorBy(dx, dy); }
void WaylandPointer::Hold(bool held) { link_.Capture(picture_(), held); }
