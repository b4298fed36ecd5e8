/*
 * Keeps the flight's speed as a power of two over the viewers' step and applies one tick to its
 * camera: turn first, then move, then update.
 */
#include "fieldview/flight.h"

#include <cmath>

#include "flight/flight.h"

double Flight::Step() const { return std::ldexp(kKeyStep, doublings); }

bool Flight::ChangeSpeed(int32_t direction) {
  const int32_t next = doublings + (direction > 0 ? 1 : -1);
  // At 10 doublings a further +1 gives 11, which is refused and leaves 10.
  if (next > kSpeedDoublings || next < -kSpeedDoublings) return false;
  doublings = next;
  return true;
}

void FlyTick(Flight& flight, int64_t dx, int64_t dy, double device_pixel_ratio, uint32_t held) {
  if (flight.paused || StillTick(dx, dy, held)) return;
  TurnByTravel(flight.camera, dx, dy, device_pixel_ratio);
  MoveByKeys(flight.camera, held, flight.Step());
  CameraUpdate(flight.camera);
}
