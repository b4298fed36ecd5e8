#pragma once
// Fly-through navigation: the timer tick's mouse-look with the cursor captured at the screen
// centre, the six movement keys, Esc pausing and resuming the flight, and the picture's
// drags (left turns, right moves along the ray through the pressed pixel).

#include <cstdint>

#include "base/records.h"
#include "flight/drag.h"
#include "flight/flight.h"
#include "geometry/camera.h"
#include "platform/core/toolkit.h"
#include "program_table/program_table.h"
#include "viewer/pixel_surface.h"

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

// True while the key is down, whatever its toggle state: |state| > 1.
bool KeyHeld(Toolkit& toolkit, int32_t virtual_key);

// The toolkit's key of each movement key, in the order of MoveKey.
inline constexpr int32_t kMoveKeyCodes[kMoveKeyCount] = {kVkUp,    kVkDown,    kVkLeft,
                                                         kVkRight, kVkControl, kVkShift};

// The mask of the movement keys the toolkit reports held, each read once in order.
uint32_t HeldMoveKeys(Toolkit& toolkit);

// The tick up to its render: on the first tick the screen is measured and the cursor
// centred; then the cursor is read and put back at the centre, the basis turned by the
// travel (1/1000 radian per layout pixel), the position moved by the held keys, and the
// camera updated. True when the tick was still (StillTick).
bool FlyCamera(Toolkit& toolkit, FlyState& fly, ViewCamera& Camera);

// Esc: switches the timer, the pointer of the picture or the whole screen, and puts the
// cursor at the screen's centre (halved before rounding).
void ToggleFlight(Toolkit& toolkit, PointerScope scope);
