#pragma once
// The explorer's flight: the viewers' tick arithmetic (flight/flight.h) with a speed,
// the distance a held key moves the camera per tick, which the wheel, + and - double or
// halve. Qt-free.

#include <cstdint>

#include "geometry/camera.h"

// The speed's range: from 1/1024 to 1024 times the viewers' step per tick.
inline constexpr int kSpeedDoublings = 10;

struct Flight {
  ViewCamera camera;      // the flight's own camera, as the viewers' tick leaves it
  int32_t doublings = 0;  // the speed is the viewers' step times 2^doublings
  bool paused = false;    // Esc: no mouse-look, no key moves

  // Metres per tick.
  double Step() const;
  // Doubles (+1) or halves (-1) the speed within the range; false when it stays.
  bool ChangeSpeed(int32_t direction);
};

// One tick of the flight: the camera turned by a cursor travel of (dx, dy) device pixels,
// moved by the held keys (a mask of MoveBit) at the flight's speed, then updated.
// Nothing moves while paused, nor at a still tick (no travel, no key): the viewers' tick
// would change the camera's last bits there, and the explorer's camera, which its command
// and its recorded flights print in full, rests.
void FlyTick(Flight& flight, int64_t dx, int64_t dy, double device_pixel_ratio, uint32_t held);
