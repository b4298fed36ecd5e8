#pragma once
// The explorer's orbit: the camera turned about a centre as a person turns an object held
// in front of them, moved sideways with the picture, and moved toward or away from the
// centre. A turn counts layout pixels (device pixels over the device pixel ratio), so that
// a gesture of one length turns alike on every screen; a move counts device pixels, which
// the picture follows exactly.

#include <cstdint>
#include <optional>

#include "base/records.h"
#include "geometry/camera.h"

// Radians of turn per layout pixel of a drag.
inline constexpr double kOrbitRadiansPerPixel = 0.005;
// One step of the wheel moves the camera to this share of its distance from the centre.
inline constexpr double kDollyPerStep = 0.85;

// A drag of (dx, dy) layout pixels (right and down positive): the scene turns with the
// pointer, about the world's vertical (+z) for dx and about the camera's right for dy, the
// camera keeping its distance from centre and its view of it; updated.
void OrbitCamera(ViewCamera& cam, const Vector3& centre, double dx, double dy);

// A drag of (dx, dy) device pixels that moves the picture with the pointer: camera and
// centre move across the view so that the centre's image follows the pointer; updated.
void PanCamera(ViewCamera& cam, Vector3& centre, double dx, double dy);

// steps of the wheel toward the centre (negative: away): the distance to the centre times
// kDollyPerStep per step; updated.
void DollyCamera(ViewCamera& cam, const Vector3& centre, double steps);

// The point of the picture under device pixel (x, y) of a w x h picture: the nearest to the
// eye of the points and charges whose image lies within a few pixels of it, or none.
std::optional<Vector3> PointUnder(const ViewCamera& cam, int32_t w, int32_t h, double x, double y,
                                  const PointArray& points, const ChargeArray& charges);

// The camera turned, where it stands, to look at target; updated.
void LookAt(ViewCamera& cam, const Vector3& target);
