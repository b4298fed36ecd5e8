#pragma once
// Fly-through navigation: the timer tick's mouse-look with the cursor captured at the screen
// centre, the six movement keys, Esc pausing and resuming the flight, and the picture's
// drags (left turns, right moves along the ray through the pressed pixel).

#include <cstdint>

#include "base/records.h"
#include "geometry/camera.h"
#include "platform/core/toolkit.h"
#include "raster/pixel_surface.h"
#include "viewer/program_variant.h"

// The tick's own state, kept for the life of the window and measured on the first tick.
struct FlyState {
  bool Started = false;
  int32_t Screen = 0;   // the toolkit's ScreenChanges when the screen was measured
  int32_t ScreenW = 0;  // pixels
  int32_t ScreenH = 0;
  int32_t CenterX = 0;  // ScreenW \ 2
  int32_t CenterY = 0;  // ScreenH \ 2
  PointAPI Cursor;      // read in the current tick
};

// The picture's drag state.
struct DragState {
  int32_t DownX = 0;  // picture pixel of the last press
  int32_t DownY = 0;
  int32_t LastX = 0;  // picture pixel of the last mouse event handled
  int32_t LastY = 0;
  Vector3 PressRay;  // view ray through the pressed pixel, taken at the press
};

// Layout pixels of travel per radian; the travel is read in device pixels, so the divisor
// of a turn is kTurnDivisor times the device pixel ratio.
inline constexpr double kTurnDivisor = 1000;
inline constexpr double kKeyStep = 0.01;  // world units per tick
// A right drag's product of two device-pixel offsets is divided by kRightDragDivisor times
// the square of the device pixel ratio.
inline constexpr double kRightDragDivisor = 100000;

// The green of the press marker.
inline constexpr RGBQUAD kPressMarker{0, 255, 0, 0};  // blue, green, red, fourth byte

// A pixel measure as a whole pixel, halves to even. Values beyond the 32-bit range give
// its nearer end, and not a number gives 0.
int32_t RoundPixel(double pixels);

// True while the key is down, whatever its toggle state: |state| > 1.
bool KeyHeld(Toolkit& toolkit, int32_t virtual_key);

// The movement keys in the order a tick tests them, and what each moves along: bit k of a
// held-key mask stands for kMoveKeyCodes[k].
inline constexpr int32_t kMoveKeyCodes[] = {kVkUp,    kVkDown,    kVkLeft,
                                            kVkRight, kVkControl, kVkShift};
inline constexpr int kMoveKeyCount = 6;

// The mouse-look of one tick: the basis turned by a cursor travel of (dx, dy) device pixels
// (right and down positive) at the device pixel ratio, 1/1000 radian per layout pixel:
// Forward, then Up, pitched about Right by the travel up, then Forward, Up and Right yawed
// about the world's vertical by the travel left. The camera is not updated.
void TurnByTravel(ViewCamera& Camera, int64_t dx, int64_t dy, double device_pixel_ratio);

// The keys' move of one tick: Position moved by step along the basis as it stands (turned,
// not yet re-orthonormalised) for each key whose bit is set in held, in the order of
// kMoveKeyCodes. The camera is not updated.
void MoveByKeys(ViewCamera& Camera, uint32_t held, double step);

// The mask of the movement keys the toolkit reports held, each read once in order.
uint32_t HeldMoveKeys(Toolkit& toolkit);

// A tick with no cursor travel and no movement key held turns by zero and moves by nothing.
// Its arithmetic still takes the basis apart and puts it together again, which changes the
// last bits of a tilted camera on every such tick (they circle within a few units in the
// fifteenth decimal place and never settle), which moves a point of the picture by some
// 1e-11 pixel: the frame on the screen stands for the camera after it.
inline bool StillTick(int64_t dx, int64_t dy, uint32_t held) {
  return dx == 0 && dy == 0 && held == 0;
}

// The tick up to its render: on the first tick the screen is measured and the cursor
// centred; then the cursor is read and put back at the centre, the basis turned by the
// travel (1/1000 radian per layout pixel), the position moved by the held keys, and the
// camera updated. True when the tick was still (StillTick).
bool FlyCamera(Toolkit& toolkit, FlyState& fly, ViewCamera& Camera);

// Esc: switches the timer, the pointer of the picture or the whole screen, and puts the
// cursor at the screen's centre (halved before rounding).
void ToggleFlight(Toolkit& toolkit, PointerScope scope);

// A button press on the picture: records the pixel and the view ray through it.
void PressPicture(DragState& drag, const PixelSurface& surface, const ViewCamera& Camera, float X,
                  float Y);

// The camera change of one mouse move over the picture with Button held: the left button
// alone turns, the right button alone moves along PressRay, anything else changes nothing.
// X and Y are device pixels at device_pixel_ratio; a gesture of the same physical length
// does the same at every ratio. LastX and LastY are updated in every case. The caller
// renders when the camera changed.
enum class DragAction { None, Turned, Moved };
DragAction DragPicture(DragState& drag, ViewCamera& Camera, int32_t Button, float X, float Y,
                       double device_pixel_ratio);

// Paints the 3 x 3 green press marker centred on (x, y), clipped to the surface.
void MarkPress(const PixelSurface& surface, int32_t x, int32_t y);
