#pragma once
// Where the camera goes to show a whole scene, made of the charges and the traced lines:
// looking along a given direction at the middle of the charges and of the sphere that holds
// nearly all of the lines' points, from the distance at which they fill the picture with a
// margin; for a plane scene, square-on to the plane. Also the square a plane scene's
// equipotentials cover.

#include <cstdint>

#include "geometry/camera.h"
#include "scene/contours.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

// The sphere a framed camera shows: about the charges' centre, holding every charge and
// nine in ten of the lines' points, or as much of them as lies within four times the
// charges' extent.
struct SceneSphere {
  Vector3 centre;
  double radius = 0;  // metres, above 0
};
SceneSphere SceneSphereOf(const Scene& setup, const Trace& scene);

// Places cam (its Forward, Up, view distance and PixelsPerUnit kept) on the line through
// the sphere's centre along Forward, at the distance at which the sphere, with a margin,
// fills the shorter side of a w x h picture; updated.
void FrameSceneCamera(const Scene& setup, const Trace& scene, int32_t w, int32_t h,
                      ViewCamera& cam);

// Places cam (its view distance and PixelsPerUnit kept) square-on for a w x h picture:
// Forward against the normal, Up the plane's v, Right its u; updated.
void FramePlaneCamera(const Scene& setup, const Trace& scene, int32_t w, int32_t h,
                      ViewCamera& cam);

// The start view of a scene whose file and options place no camera: square-on to the plane
// for plane seeding, else framed looking along +x with +z up.
void FrameStartCamera(const Scene& setup, const Trace& scene, int32_t w, int32_t h,
                      ViewCamera& cam);

// The square the equipotentials are traced over: the framed square widened to the
// picture's longer side.
ContourSquare ContourSquareOf(const Scene& setup, const Trace& scene, int32_t w, int32_t h);
