#include "request/framing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/plane_seeding.h"

namespace {

// The framed radius is this much of the half side: the rest is the margin.
constexpr double kFill = 0.9;

}  // namespace

SceneSphere SceneSphereOf(const Scene& setup, const Trace& scene) {
  SceneSphere sphere;
  sphere.centre = ChargesCentre(setup.charges);
  const double extent = ChargesExtent(setup.charges, sphere.centre);
  std::vector<double> distances;
  distances.reserve(scene.points.size());
  for (size_t k = 0; k < scene.points.size(); ++k) {
    if (k < scene.lineOf.size() && scene.lineOf[k] < 0) continue;
    const Vector3& p = scene.points[k].Position;
    distances.push_back(
        std::hypot(p.x - sphere.centre.x, p.y - sphere.centre.y, p.z - sphere.centre.z));
  }
  double lines = 0;
  if (!distances.empty()) {
    const size_t at = (distances.size() - 1) * 9 / 10;
    std::nth_element(distances.begin(), distances.begin() + ptrdiff_t(at), distances.end());
    lines = distances[at];
    // Lines that run far (out of a scene whose charges do not sum to zero, or to the step
    // limit) would leave the charges specks in the middle.
    if (extent > 0) lines = std::min(lines, 4 * extent);
  }
  // The charges' discs need room beyond their centres.
  sphere.radius = std::max(1.25 * extent, lines);
  if (!(sphere.radius > 0) || !std::isfinite(sphere.radius)) sphere.radius = 1;
  return sphere;
}

void FrameSceneCamera(const Scene& setup, const Trace& scene, int32_t w, int32_t h,
                      ViewCamera& cam) {
  CameraUpdate(cam);
  const SceneSphere sphere = SceneSphereOf(setup, scene);
  // The half angle of the shorter side as the projection sees it; the sphere touches the
  // cone of kFill of it.
  const double half = kFill * double(std::max(1, std::min(w, h))) / 2;
  const double tangent = half / (cam.PixelsPerUnit * cam.ViewDistance);
  const double distance = sphere.radius * std::sqrt(1 + tangent * tangent) / tangent;
  cam.Position = {sphere.centre.x - cam.Forward.x * distance,
                  sphere.centre.y - cam.Forward.y * distance,
                  sphere.centre.z - cam.Forward.z * distance};
  CameraUpdate(cam);
}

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
  CameraUpdate(cam);
}

void FrameStartCamera(const Scene& setup, const Trace& scene, int32_t w, int32_t h,
                      ViewCamera& cam) {
  if (setup.field.seeding == Seeding::Plane) {
    FramePlaneCamera(setup, scene, w, h, cam);
    return;
  }
  const StartView start;
  cam.Forward = start.forward;
  cam.Up = start.up;
  FrameSceneCamera(setup, scene, w, h, cam);
}

ContourSquare ContourSquareOf(const Scene& setup, const Trace& scene, int32_t w, int32_t h) {
  ContourSquare square;
  square.centre = ChargesCentre(setup.charges);
  const double wide = double(std::max(w, h)) / double(std::max(1, std::min(w, h)));
  square.half = PlaneFrameRadius(setup, scene) * wide;
  square.cells = int32_t(std::min(600.0, 240 * wide));
  return square;
}
