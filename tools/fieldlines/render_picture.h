#pragma once
// `fieldlines render`: a program's scene drawn through the program's own render step into
// a fresh surface, and the picture's encodings.

#include <cstdint>
#include <string>
#include <vector>

#include "base/records.h"
#include "geometry/camera.h"
#include "viewer/program_variant.h"

struct Picture {
  int32_t w = 0;
  int32_t h = 0;
  std::vector<RGBQUAD> pixels;  // w * h, top row first, first index the column
};

// Draws points into a new w x h surface as the program's render step does it: RenderPoints
// with the program's renderer, or in the stereo window both passes of RenderStereo with
// eyeDistance. cam is used as given (it must be updated). Raises error 1111 when the
// surface cannot be made.
Picture RenderPicture(const ProgramVariant& program, const PointArray& points,
                      const ViewCamera& cam, double eyeDistance, int32_t w, int32_t h);

// w * h * 4 bytes: blue, green, red, fourth byte per pixel, top row first.
std::string EncodeRawPicture(const Picture& picture);
// An 8-bit RGB PNG of the picture (the fourth byte is left out). Empty on failure.
std::string EncodePngPicture(const Picture& picture);
