#pragma once
// The flight's arithmetic, shared by the viewers' window, fieldview and the web page: the
// mouse-look of one tick, the move of the held keys, and when a tick is still. Every front
// end turns its own events into a cursor travel and a mask of held movement keys.

#include <cstdint>

#include "geometry/camera.h"

// The movement keys in the order a tick tests them, and the bit of each in a held-key mask:
// the up and down arrows move along Forward, the left and right arrows along Right, Control
// down and Shift up along Up.
enum class MoveKey : uint32_t { Forward, Back, Left, Right, Down, Up };
inline constexpr int kMoveKeyCount = 6;
inline constexpr uint32_t MoveBit(MoveKey key) { return uint32_t(1) << uint32_t(key); }

// Layout pixels of travel per radian; the travel is read in device pixels, so the divisor
// of a turn is kTurnDivisor times the device pixel ratio.
inline constexpr double kTurnDivisor = 1000;
inline constexpr double kKeyStep = 0.01;  // world units per tick

// The mouse-look of one tick: the basis turned by a cursor travel of (dx, dy) device pixels
// (right and down positive) at the device pixel ratio, 1/1000 radian per layout pixel:
// Forward, then Up, pitched about Right by the travel up, then Forward, Up and Right yawed
// about the world's vertical by the travel left. The camera is not updated.
void TurnByTravel(ViewCamera& Camera, int64_t dx, int64_t dy, double device_pixel_ratio);

// The keys' move of one tick: Position moved by step along the basis as it stands (turned,
// not yet re-orthonormalised) for each key whose bit is set in held, in the order of
// MoveKey. The camera is not updated.
void MoveByKeys(ViewCamera& Camera, uint32_t held, double step);

// A tick with no cursor travel and no movement key held turns by zero and moves by nothing.
// Its arithmetic still takes the basis apart and puts it together again, which changes the
// last bits of a tilted camera on every such tick (they circle within a few units in the
// fifteenth decimal place and never settle), which moves a point of the picture by some
// 1e-11 pixel: the frame on the screen stands for the camera after it.
inline bool StillTick(int64_t dx, int64_t dy, uint32_t held) {
  return dx == 0 && dy == 0 && held == 0;
}
