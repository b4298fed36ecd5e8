#pragma once
// `fieldlines render`: a program's scene drawn through the program's own render step into
// a fresh surface (formats/picture_formats.h encodes the picture).

#include <cstdint>

#include "base/records.h"
#include "formats/picture_formats.h"
#include "geometry/camera.h"
#include "viewer/program_variant.h"

// Draws points into a new w x h surface as the program's render step does it: RenderPoints
// with the program's renderer, or in the stereo window both passes of RenderStereo with
// eyeDistance. cam is used as given (it must be updated). Raises error 1111 when the
// surface cannot be made.
Picture RenderPicture(const ProgramVariant& program, const PointArray& points,
                      const ViewCamera& cam, double eyeDistance, int32_t w, int32_t h);
