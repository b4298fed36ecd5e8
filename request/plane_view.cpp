/*
 * Places the camera on the plane's normal and sizes the contour square from the same centre and
 * frame radius, so that the two fit each other.
 */
#include "request/plane_view.h"

#include <algorithm>

#include "scene/plane_seeding.h"

void FramePlaneCamera(const Scene& setup, const Trace& scene, int32_t w, int32_t h,
                      ViewCamera& cam) {
  const Vector3 centre = ChargesCentre(setup.charges);
  const PlaneBasis b = PlaneBasisOf(setup.field.plane);
  const double radius = PlaneFrameRadius(setup, scene);
  // The radius at the centre's depth covers half the shorter side.
  const double distance =
      cam.PixelsPerUnit * cam.ViewDistance * radius / (double(std::min(w, h)) / 2);
  cam.Position = {centre.x + b.n.x * distance, centre.y + b.n.y * distance,
                  centre.z + b.n.z * distance};
  cam.Forward = {-b.n.x, -b.n.y, -b.n.z};
  cam.Up = b.v;
  // Comes last, once position and directions are all set.
  CameraUpdate(cam);
}

ContourSquare ContourSquareOf(const Scene& setup, const Trace& scene, int32_t w, int32_t h) {
  ContourSquare square;
  square.centre = ChargesCentre(setup.charges);
  const double wide = double(std::max(w, h)) / double(std::max(1, std::min(w, h)));
  square.half = PlaneFrameRadius(setup, scene) * wide;
  // 1920 x 1080 gives 426 cells; the cap of 600 is reached when one side is 2.5 times the other.
  square.cells = int32_t(std::min(600.0, 240 * wide));
  return square;
}
