#pragma once
// `fieldlines render`: a program's scene drawn through the program's own render step into
// a fresh picture (formats/picture_formats.h encodes it).

#include <cstdint>

#include "base/records.h"
#include "formats/picture_formats.h"
#include "geometry/camera.h"
#include "program_table/program_table.h"

// Draws points into a new w x h picture as the program's render step does it: RenderPoints
// with the program's renderer, or in the stereo window the anaglyph with eyeDistance. cam is
// used as given (it must be updated).
ImageBuffer RenderPicture(const ProgramVariant& program, const PointArray& points,
                          const ViewCamera& cam, double eyeDistance, int32_t w, int32_t h);
