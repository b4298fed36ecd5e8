#pragma once
// Anti-aliased strokes blended over an image: segments of a width and filled triangles, in
// the pixel coordinates of the renderers (pixel (x, y) has its centre at x, y; the surface
// centre at w / 2, h / 2).

#include "base/records.h"
#include "raster/image.h"

// Blends colour over the pixels a segment of the given width (pixels) covers.
void DrawSegment(const Image& view, double x0, double y0, double x1, double y1, double width,
                 RGBQUAD colour);

// Blends colour over the pixels the triangle covers.
void FillTriangle(const Image& view, const double (&x)[3], const double (&y)[3], RGBQUAD colour);
