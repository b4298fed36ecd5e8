#pragma once
// The square-on view of a plane scene and the square its equipotentials cover, both made
// of the traced lines: the camera on the plane's normal through the charges' centre,
// looking at the centre, far enough off that the charges and most of the lines fit in the
// picture's shorter side with a margin.

#include <cstdint>

#include "geometry/camera.h"
#include "scene/contours.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

// Places cam (its view distance and PixelsPerUnit kept) square-on for a w x h picture:
// Forward against the normal, Up the plane's v, Right its u; updated.
void FramePlaneCamera(const Scene& setup, const Trace& scene, int32_t w, int32_t h,
                      ViewCamera& cam);

// The square the equipotentials are traced over: the framed square widened to the
// picture's longer side.
ContourSquare ContourSquareOf(const Scene& setup, const Trace& scene, int32_t w, int32_t h);
