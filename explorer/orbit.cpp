/*
 * Moves a camera about a centre point by turning, panning and dollying, aims it at a point, and
 * finds the scene point under a pixel. Nothing is kept between calls: the camera and centre belong
 * to the caller and are changed in place. Each change to the camera ends in CameraUpdate, so the
 * caller need not call it.
 */
#include "explorer/orbit.h"

#include <cmath>

namespace {

// v turned by angle radians about the unit axis (Rodrigues).
Vector3 Turned(const Vector3& v, const Vector3& axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const Vector3 cross = VecCross(axis, v);
  const double along = VecDot(axis, v) * (1 - c);
  return {v.x * c + cross.x * s + axis.x * along, v.y * c + cross.y * s + axis.y * along,
          v.z * c + cross.z * s + axis.z * along};
}

Vector3 Minus(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Plus(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Times(const Vector3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }

// The metres one device pixel covers at the centre's depth.
double MetresPerPixel(const ViewCamera& cam, const Vector3& centre) {
  // The depth is measured along Forward, not as the straight distance. At depth 10 with
  // PixelsPerUnit 5000 and ViewDistance 0.2, a pixel covers 10 / 1000 = 0.01 metres.
  const double depth = VecDot(Minus(centre, cam.Position), cam.Forward);
  return std::fabs(depth) / (cam.PixelsPerUnit * cam.ViewDistance);
}

}  // namespace

void OrbitCamera(ViewCamera& cam, const Vector3& centre, double dx, double dy) {
  Vector3 offset = Minus(cam.Position, centre);
  const Vector3 vertical{0, 0, 1};
  const double yaw = -dx * kOrbitRadiansPerPixel;
  // The offset and the directions turn by the same angles, so the centre keeps its place in the
  // picture and its distance.
  offset = Turned(offset, vertical, yaw);
  cam.Forward = Turned(cam.Forward, vertical, yaw);
  cam.Up = Turned(cam.Up, vertical, yaw);
  cam.Right = Turned(cam.Right, vertical, yaw);
  // Pitch needs the Right that yaw has already turned; being the axis, it is itself unchanged by
  // the pitch.
  const Vector3 right = cam.Right;
  const double pitch = -dy * kOrbitRadiansPerPixel;
  offset = Turned(offset, right, pitch);
  cam.Forward = Turned(cam.Forward, right, pitch);
  cam.Up = Turned(cam.Up, right, pitch);
  cam.Position = Plus(centre, offset);
  CameraUpdate(cam);
}

void PanCamera(ViewCamera& cam, Vector3& centre, double dx, double dy) {
  const double metres = MetresPerPixel(cam, centre);
  // The camera moves against the drag so that the scene follows the pointer; y grows downward on
  // the screen, hence the opposite signs.
  const Vector3 move = Plus(Times(cam.Right, -dx * metres), Times(cam.Up, dy * metres));
  cam.Position = Plus(cam.Position, move);
  centre = Plus(centre, move);
  CameraUpdate(cam);
}

void DollyCamera(ViewCamera& cam, const Vector3& centre, double steps) {
  const Vector3 offset = Minus(cam.Position, centre);
  const double length = std::sqrt(VecDot(offset, offset));
  // Never onto the centre, nor out to where the numbers run out.
  const double scale = std::pow(kDollyPerStep, steps);
  const double next = std::fmin(std::fmax(length * scale, 1e-9), 1e9);
  // A camera on the centre has no direction to move along, and the division below would be by
  // zero.
  if (!(length > 0) || !std::isfinite(next)) return;
  cam.Position = Plus(centre, Times(offset, next / length));
  CameraUpdate(cam);
}

std::optional<Vector3> PointUnder(const ViewCamera& cam, int32_t w, int32_t h, double x, double y,
                                  const PointArray& points, const ChargeArray& charges) {
  constexpr double kReach = 6;  // device pixels
  const int32_t cx = w / 2, cy = h / 2;
  std::optional<Vector3> best;
  double nearest = 0;
  auto consider = [&](const Vector3& p) {
    ProjectedPoint3 at;
    if (!ProjectPoint(cam, p, at)) return;
    const double px = double(cx) + at.ScreenX, py = double(cy) - at.ScreenY;
    if (std::fabs(px - x) > kReach || std::fabs(py - y) > kReach) return;
    // Among candidates within reach, the smallest DistSq wins, not the one closest to the pointer;
    // on a tie the earlier stays, trace points before charges.
    if (!best || at.DistSq < nearest) {
      best = p;
      nearest = at.DistSq;
    }
  };
  for (const TracePoint& p : points) consider(p.Position);
  for (const FieldCharge& c : charges) consider(c.Position);
  return best;
}

void LookAt(ViewCamera& cam, const Vector3& target) {
  const Vector3 forward = Minus(target, cam.Position);
  // A target at the camera's own position gives no direction, so the view stays.
  if (VecDot(forward, forward) == 0) return;
  cam.Forward = forward;
  CameraUpdate(cam);
}
