/*
 * Answers the tick's key and cursor queries from values that Fly stores just before it runs
 * FlyCamera on this object.
 */
#include "web/flight_input.h"

namespace {

int32_t HeldBit(int32_t virtual_key) {
  switch (virtual_key) {
    case kVkUp: return kHeldUp;
    case kVkDown: return kHeldDown;
    case kVkLeft: return kHeldLeft;
    case kVkRight: return kHeldRight;
    case kVkShift: return kHeldShift;
    case kVkControl: return kHeldControl;
  }
  return 0;
}

}  // namespace

int16_t FlightInput::GetKeyState(int32_t virtual_key) {
  const int32_t bit = HeldBit(virtual_key);
  // Negative means held, as the sign bit does in the Windows call; keys outside the six movement
  // keys read as up.
  return bit != 0 && (held_ & bit) != 0 ? int16_t(-128) : int16_t(0);
}

PointAPI FlightInput::GetCursorPos() {
  // The cursor moved from where it was put by the travel, which is read once.
  const PointAPI at{cursor_.x + travel_x_, cursor_.y + travel_y_};
  travel_x_ = travel_y_ = 0;
  return at;
}

void FlightInput::Fly(ViewCamera& camera, int32_t held, int32_t dx, int32_t dy) {
  held_ = held;
  travel_x_ = dx;
  travel_y_ = dy;
  FlyCamera(*this, fly_, camera);
}
