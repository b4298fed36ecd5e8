#include "flight/flight.h"

#include "base/vectors.h"

namespace {

// What each movement key moves along, in the order of MoveKey: one basis vector as the
// turns of this tick left it, forwards or backwards.
enum class BasisVector { Forward, Right, Up };
struct KeyMove {
  BasisVector Along;
  double Sign;
};
constexpr KeyMove kKeyMoves[kMoveKeyCount] = {
    {BasisVector::Forward, +1}, {BasisVector::Forward, -1}, {BasisVector::Right, -1},
    {BasisVector::Right, +1},   {BasisVector::Up, -1},      {BasisVector::Up, +1},
};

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
    const Vector3& along = Basis(Camera, kKeyMoves[k].Along);
    const double step = kKeyMoves[k].Sign * step_length;
    Camera.Position.x += step * along.x;
    Camera.Position.y += step * along.y;
    Camera.Position.z += step * along.z;
  }
}
