// Fly-through navigation: the tick, the key handler and the picture's mouse handlers of
// frm3D, with the routines they are made of.

#include "viewer/navigation.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "base/vectors.h"
#include "viewer/frm3D.h"

int32_t RoundPixel(double pixels) {
  const double r = std::nearbyint(pixels);
  if (!(r == r)) return 0;
  if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(r);
}

bool KeyHeld(Toolkit& toolkit, int32_t virtual_key) {
  return std::abs(int32_t(toolkit.GetKeyState(virtual_key))) > 1;
}

namespace {

// What each movement key moves along, in the order of kMoveKeyCodes: one basis vector as
// the turns of this tick left it, forwards or backwards.
enum class BasisVector { Forward, Right, Up };
struct MoveKey {
  BasisVector Along;
  double Sign;
};
constexpr MoveKey kMoveKeys[kMoveKeyCount] = {
    {BasisVector::Forward, +1}, {BasisVector::Forward, -1}, {BasisVector::Right, -1},
    {BasisVector::Right, +1},   {BasisVector::Up, -1},      {BasisVector::Up, +1},
};
static_assert(std::size(kMoveKeyCodes) == kMoveKeyCount);

const Vector3& Basis(const ViewCamera& Camera, BasisVector along) {
  switch (along) {
    case BasisVector::Forward: return Camera.Forward;
    case BasisVector::Right: return Camera.Right;
    case BasisVector::Up: return Camera.Up;
  }
  return Camera.Forward;
}

}  // namespace

void TurnByTravel(ViewCamera& Camera, int64_t dx, int64_t dy, double device_pixel_ratio) {
  // Pitch: turn Forward, then Up, about Right by 1/1000 radian per layout pixel of travel
  // up; the travel is in device pixels.
  const double turn_divisor = kTurnDivisor * device_pixel_ratio;
  const double p = double(-dy) / turn_divisor;
  VecRotate(Camera.Forward, Camera.Right, p);
  VecRotate(Camera.Up, Camera.Right, p);

  // Yaw: turn Forward, Up and Right about the world's vertical by the travel left.
  const double q = double(-dx) / turn_divisor;
  VecRotate(Camera.Forward, AxisVector(3), q);
  VecRotate(Camera.Up, AxisVector(3), q);
  VecRotate(Camera.Right, AxisVector(3), q);
}

void MoveByKeys(ViewCamera& Camera, uint32_t held, double step_length) {
  for (int k = 0; k < kMoveKeyCount; ++k) {
    if ((held & (uint32_t(1) << k)) == 0) continue;
    const Vector3& along = Basis(Camera, kMoveKeys[k].Along);
    const double step = kMoveKeys[k].Sign * step_length;
    Camera.Position.x += step * along.x;
    Camera.Position.y += step * along.y;
    Camera.Position.z += step * along.z;
  }
}

uint32_t HeldMoveKeys(Toolkit& toolkit) {
  uint32_t held = 0;
  for (int k = 0; k < kMoveKeyCount; ++k)
    if (KeyHeld(toolkit, kMoveKeyCodes[k])) held |= uint32_t(1) << k;
  return held;
}

bool FlyCamera(Toolkit& toolkit, FlyState& fly, ViewCamera& Camera) {
  // Measure the screen once, and again on another monitor, and centre the cursor.
  if (!fly.Started || fly.Screen != toolkit.ScreenChanges()) {
    fly.Started = true;
    fly.Screen = toolkit.ScreenChanges();
    fly.ScreenW = RoundPixel(toolkit.ScreenWidthPixels());
    fly.ScreenH = RoundPixel(toolkit.ScreenHeightPixels());
    fly.CenterX = fly.ScreenW / 2;
    fly.CenterY = fly.ScreenH / 2;
    toolkit.SetCursorPos(fly.CenterX, fly.CenterY);
  }

  // Read the travel since the last tick and capture the cursor at the centre again.
  fly.Cursor = toolkit.GetCursorPos();
  toolkit.SetCursorPos(fly.CenterX, fly.CenterY);

  const int64_t dx = int64_t(fly.Cursor.x) - fly.CenterX;
  const int64_t dy = int64_t(fly.Cursor.y) - fly.CenterY;
  const uint32_t held = HeldMoveKeys(toolkit);
  TurnByTravel(Camera, dx, dy, toolkit.DevicePixelRatio());
  MoveByKeys(Camera, held, kKeyStep);
  CameraUpdate(Camera);
  return StillTick(dx, dy, held);
}

void ToggleFlight(Toolkit& toolkit, PointerScope scope) {
  toolkit.SetTimerEnabled(!toolkit.TimerEnabled());
  const int32_t pointer = toolkit.TimerEnabled() ? kCustomPointer : kDefaultPointer;
  switch (scope) {
    case PointerScope::Picture: toolkit.SetPicturePointer(ControlId::Pic, pointer); break;
    case PointerScope::Screen: toolkit.SetScreenPointer(pointer); break;
  }
  // Halved before rounding, unlike the tick's integer halving.
  toolkit.SetCursorPos(RoundPixel(toolkit.ScreenWidthPixels() / 2),
                       RoundPixel(toolkit.ScreenHeightPixels() / 2));
}

void PressPicture(DragState& drag, const PixelSurface& surface, const ViewCamera& Camera, float X,
                  float Y) {
  const int32_t x = RoundPixel(X);
  const int32_t y = RoundPixel(Y);
  drag.DownX = drag.LastX = x;
  drag.DownY = drag.LastY = y;
  drag.PressRay = PixelRay(surface, x, y, Camera);
}

DragAction DragPicture(DragState& drag, ViewCamera& Camera, int32_t Button, float X, float Y,
                       double device_pixel_ratio) {
  const int32_t dx = RoundPixel(double(X) - drag.LastX);
  const int32_t dy = RoundPixel(double(Y) - drag.LastY);
  DragAction action = DragAction::None;
  if (Button == kLeftButton) {
    // Down tilts Forward towards Up; right turns counter-clockwise seen from +z.
    const double turn_divisor = kTurnDivisor * device_pixel_ratio;
    CameraRotate(Camera, dy / turn_divisor, Camera.Right);
    CameraRotate(Camera, dx / turn_divisor, AxisVector(3));
    action = DragAction::Turned;
  } else if (Button == kRightButton) {
    // Circling about the press point moves along the ray through it, by the sense of the
    // circling: the cross product of the offset from the press point and the step.
    const double move_divisor = kRightDragDivisor * device_pixel_ratio * device_pixel_ratio;
    const double a =
        -((double(Y) - drag.DownY) * dx - (double(X) - drag.DownX) * dy) / move_divisor;
    CameraMove(Camera, a, drag.PressRay);
    action = DragAction::Moved;
  }
  drag.LastX = RoundPixel(X);
  drag.LastY = RoundPixel(Y);
  return action;
}

void MarkPress(const PixelSurface& surface, int32_t x, int32_t y) {
  for (int64_t row = int64_t(y) - 1; row <= int64_t(y) + 1; ++row) {
    if (row < 0 || row >= surface.h) continue;
    for (int64_t column = int64_t(x) - 1; column <= int64_t(x) + 1; ++column) {
      if (column < 0 || column >= surface.w) continue;
      surface.Data(int32_t(column), int32_t(row)) = kPressMarker;
    }
  }
}

// The handlers of frm3D.

void frm3D::Timer1_Timer() {
  const bool showing = shown_plain_ && SameFrame(CurrentFrame(), shown_);
  const bool still = FlyCamera(toolkit_, program_.Fly, program_.Camera);
  // The picture on the screen is this frame already: nothing to draw or show.
  if (showing && still) {
    shown_ = CurrentFrame();
    return;
  }
  if (shown_plain_ && SameFrame(CurrentFrame(), shown_)) return;
  RenderView();
  Refr();
}

void frm3D::Form_KeyDown(int32_t key_code) {
  if (key_code != kVkEscape) return;
  ToggleFlight(toolkit_, variant_.Input.Pointer);
}

void frm3D::Pic_MouseDown(int32_t Button, float X, float Y) {
  if (!variant_.Input.MouseHandlers) return;
  PressPicture(drag_, Surface(), program_.Camera, X, Y);
}

void frm3D::Pic_MouseMove(int32_t Button, float X, float Y) {
  if (!variant_.Input.MouseHandlers) return;
  switch (DragPicture(drag_, program_.Camera, Button, X, Y, toolkit_.DevicePixelRatio())) {
    case DragAction::None: return;
    case DragAction::Turned:
      RenderView();
      Refr();
      return;
    case DragAction::Moved:
      RenderView();
      MarkPress(Surface(), drag_.DownX, drag_.DownY);
      shown_plain_ = false;
      Refr();
      return;
  }
}

void frm3D::Pic_MouseUp(int32_t Button, float X, float Y) {
  if (!variant_.Input.MouseHandlers) return;
  RenderView();
  Refr();
}
