/*
 * Turns pointer positions into camera movement. A press must come first: it stores the start point
 * and the ray through it, and each later drag step works from the difference to the last stored
 * position. A left drag rotates the camera, a right drag moves it along the press ray.
 */
#include "flight/drag.h"

#include <cmath>
#include <limits>

#include "base/vectors.h"
#include "flight/flight.h"

int32_t RoundPixel(double pixels) {
  const double r = std::nearbyint(pixels);
  // Only NaN differs from itself. It and the limits are handled before the cast, which is
  // undefined for values outside int32_t.
  if (!(r == r)) return 0;
  if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(r);
}

// The value is compared whole, so both buttons together (3) count as Other and move nothing.
DragButton DragButtonOf(int32_t buttons) {
  if (buttons == 1) return DragButton::Left;
  if (buttons == 2) return DragButton::Right;
  return DragButton::Other;
}

void PressPicture(DragState& drag, int32_t w, int32_t h, const ViewCamera& Camera, float X,
                  float Y) {
  const int32_t x = RoundPixel(X);
  const int32_t y = RoundPixel(Y);
  drag.DownX = drag.LastX = x;
  drag.DownY = drag.LastY = y;
  drag.PressRay = PixelRay(w, h, x, y, Camera);
}

DragAction DragPicture(DragState& drag, ViewCamera& Camera, DragButton button, float X, float Y,
                       double device_pixel_ratio) {
  const int32_t dx = RoundPixel(double(X) - drag.LastX);
  const int32_t dy = RoundPixel(double(Y) - drag.LastY);
  DragAction action = DragAction::None;
  if (button == DragButton::Left) {
    // Down tilts Forward towards Up; right turns counter-clockwise seen from +z.
    const double turn_divisor = kTurnDivisor * device_pixel_ratio;
    CameraRotate(Camera, dy / turn_divisor, Camera.Right);
    CameraRotate(Camera, dx / turn_divisor, AxisVector(3));
    action = DragAction::Turned;
  } else if (button == DragButton::Right) {
    // Circling about the press point moves along the ray through it, by the sense of the
    // circling: the cross product of the offset from the press point and the step.
    const double move_divisor = kRightDragDivisor * device_pixel_ratio * device_pixel_ratio;
    // Example: 10 pixels right of the press point, a step of 5 down gives -(0 - 10 * 5) = 50
    // before the division; a step straight outwards gives 0. The product of two pixel lengths
    // grows with the square of the pixel ratio, hence the ratio twice in the divisor.
    const double a =
        -((double(Y) - drag.DownY) * dx - (double(X) - drag.DownX) * dy) / move_divisor;
    CameraMove(Camera, a, drag.PressRay);
    action = DragAction::Moved;
  }
  // Stored for Other as well, so a later change of button does not jump.
  drag.LastX = RoundPixel(X);
  drag.LastY = RoundPixel(Y);
  return action;
}

// Fills a 3 by 3 block clipped to the image; at corner (0, 0) four pixels remain. The 64-bit loops
// keep x + 1 from overflowing at the limits RoundPixel can return.
void MarkPress(const Image& image, int32_t x, int32_t y) {
  for (int64_t row = int64_t(y) - 1; row <= int64_t(y) + 1; ++row) {
    if (row < 0 || row >= image.h) continue;
    for (int64_t column = int64_t(x) - 1; column <= int64_t(x) + 1; ++column) {
      if (column < 0 || column >= image.w) continue;
      image.At(int32_t(column), int32_t(row)) = kPressMarker;
    }
  }
}
