// Fly-through navigation: the tick, the key handler and the picture's mouse handlers of
// frm3D, with the routines they are made of.

#include "viewer/navigation.h"

#include <cmath>
#include <cstdlib>

#include "base/vectors.h"
#include "viewer/frm3D.h"

// The toolkit reports the buttons as the drags read them.
static_assert(kLeftButton == 1 && kRightButton == 2);

bool KeyHeld(Toolkit& toolkit, int32_t virtual_key) {
  return std::abs(int32_t(toolkit.GetKeyState(virtual_key))) > 1;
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
  const PixelSurface& surface = Surface();
  PressPicture(drag_, surface.w, surface.h, program_.Camera, X, Y);
}

void frm3D::Pic_MouseMove(int32_t Button, float X, float Y) {
  if (!variant_.Input.MouseHandlers) return;
  switch (DragPicture(drag_, program_.Camera, DragButtonOf(Button), X, Y,
                      toolkit_.DevicePixelRatio())) {
    case DragAction::None: return;
    case DragAction::Turned:
      RenderView();
      Refr();
      return;
    case DragAction::Moved:
      RenderView();
      MarkPress(PixelImage(Surface()), drag_.DownX, drag_.DownY);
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
