/*
 * Turns a camera's position and axes into pixel coordinates and back. CameraMove and CameraRotate
 * end in CameraUpdate, which rebuilds the cached vectors that both ProjectPoint forms read; code
 * that sets camera fields directly must call it before projecting. PixelRay reads the basis and
 * scales themselves, not the cached vectors.
 */
#include "geometry/camera.h"

namespace {

Vector3 Scaled(const Vector3& v, double k) { return {v.x * k, v.y * k, v.z * k}; }

}  // namespace

void CameraUpdate(ViewCamera& cam) {
  if (cam.ViewDistance == 0.0) cam.ViewDistance = 1.0 / 100.0;
  VecNormalize(cam.Forward);
  // Forward is settled first, because Up is made orthogonal to it and Right derives from both. An
  // Up parallel to Forward would leave nothing to normalise.
  VecRemoveComponent(cam.Up, cam.Forward);
  VecNormalize(cam.Up);
  cam.Right = VecCross(cam.Forward, cam.Up);
  cam.DepthAxis = {cam.Forward.x / cam.ViewDistance, cam.Forward.y / cam.ViewDistance,
                   cam.Forward.z / cam.ViewDistance};
  cam.ScreenRight = Scaled(cam.Right, cam.PixelsPerUnit);
  cam.ScreenUp = Scaled(cam.Up, cam.PixelsPerUnit);
}

void CameraMove(ViewCamera& cam, double distance, const Vector3& direction) {
  Vector3 n = direction;
  VecNormalize(n);
  cam.Position = {cam.Position.x + distance * n.x, cam.Position.y + distance * n.y,
                  cam.Position.z + distance * n.z};
  CameraUpdate(cam);
}

void CameraRotate(ViewCamera& cam, double angle, const Vector3& axis) {
  const Vector3 a = axis;  // the axis may be one of the camera's own vectors
  VecRotate(cam.Right, a, angle);
  VecRotate(cam.Up, a, angle);
  VecRotate(cam.Forward, a, angle);
  CameraUpdate(cam);
}

bool ProjectPoint(const ViewCamera& cam, const Vector3& p, ProjectedPoint& out) {
  const Vector3 v{p.x - cam.Position.x, p.y - cam.Position.y, p.z - cam.Position.z};
  // With ViewDistance 0.5, a point 2 metres along Forward has Depth 4; if it also lies 1 metre to
  // the right, 1000 pixels per metre put it at ScreenX 250.
  out.Depth = VecDot(v, cam.DepthAxis);
  if (!(out.Depth >= 0.001)) return false;  // also false for a Depth that is not a number
  out.DistSq = v.x * v.x + v.y * v.y + v.z * v.z;
  out.ScreenX = VecDot(v, cam.ScreenRight) / out.Depth;
  out.ScreenY = VecDot(v, cam.ScreenUp) / out.Depth;
  return true;
}

bool ProjectPoint(const ViewCamera& cam, const Vector3& p, ProjectedPoint3& out) {
  const Vector3 v{p.x - cam.Position.x, p.y - cam.Position.y, p.z - cam.Position.z};
  const double depth = VecDot(v, cam.DepthAxis);
  if (!(depth >= 0.001)) return false;
  out.DistSq = v.x * v.x + v.y * v.y + v.z * v.z;
  out.ScreenX = VecDot(v, cam.ScreenRight) / depth;
  out.ScreenY = VecDot(v, cam.ScreenUp) / depth;
  return true;
}

Vector3 PixelRay(int32_t w, int32_t h, int32_t x, int32_t y, const ViewCamera& cam) {
  const int32_t centre_x = w / 2, centre_y = h / 2;  // whole pixels: integer division
  // For w = 5, centre_x is 2, so x = 4 gives 2 / PixelsPerUnit metres. Pixel rows count downwards,
  // hence the swapped operands in dy.
  const double dx = double(int64_t(x) - centre_x) / cam.PixelsPerUnit;
  const double dy = double(centre_y - int64_t(y)) / cam.PixelsPerUnit;
  const Vector3 f = Scaled(cam.Forward, cam.ViewDistance);
  const Vector3 r = Scaled(cam.Right, dx);
  const Vector3 u = Scaled(cam.Up, dy);
  return {f.x + r.x + u.x, f.y + r.y + u.y, f.z + r.z + u.z};
}
