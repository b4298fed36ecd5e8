/*
 * Both shapes are drawn the same way: a bounding box is clipped to the view, the distance from
 * each pixel in it to the shape is turned into a coverage from 0 to 1, and the colour is blended
 * into the pixel in place. Coverage ramps over one pixel across an edge, which smooths it.
 * Non-finite coordinates end a call before the box is made.
 */
#include "raster/strokes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

uint8_t Blend(uint8_t under, uint8_t over, double coverage) {
  return uint8_t(std::lrint(under + (double(over) - under) * coverage));
}

// rgbReserved keeps its value.
void BlendPixel(RGBQUAD& px, RGBQUAD colour, double coverage) {
  px.rgbBlue = Blend(px.rgbBlue, colour.rgbBlue, coverage);
  px.rgbGreen = Blend(px.rgbGreen, colour.rgbGreen, coverage);
  px.rgbRed = Blend(px.rgbRed, colour.rgbRed, coverage);
}

// The pixels of the box, clipped to the view; false when nothing of it is in view.
bool Box(const Image& view, double x0, double x1, double y0, double y1, int32_t (&box)[4]) {
  // Clipping is done in double, so a far-off coordinate is cut to the view before the casts to
  // int32_t.
  const double l = std::max(0.0, std::floor(x0)), r = std::min(view.w - 1.0, std::ceil(x1));
  const double t = std::max(0.0, std::floor(y0)), b = std::min(view.h - 1.0, std::ceil(y1));
  if (!(l <= r) || !(t <= b) || view.pixels == nullptr) return false;
  box[0] = int32_t(l), box[1] = int32_t(r), box[2] = int32_t(t), box[3] = int32_t(b);
  return true;
}

}  // namespace

void DrawSegment(const Image& view, double x0, double y0, double x1, double y1, double width,
                 RGBQUAD colour) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  // Coverage reaches 0 at width / 2 + 0.5 from the segment, so this margin takes in every pixel it
  // touches.
  const double reach = width / 2 + 1;
  int32_t box[4];
  if (!Box(view, std::min(x0, x1) - reach, std::max(x0, x1) + reach, std::min(y0, y1) - reach,
           std::max(y0, y1) + reach, box))
    return;
  const double dx = x1 - x0, dy = y1 - y0, length_sq = dx * dx + dy * dy;
  for (int32_t y = box[2]; y <= box[3]; ++y)
    for (int32_t x = box[0]; x <= box[1]; ++x) {
      // Distance from the pixel's centre to the segment.
      double t = length_sq > 0 ? ((x - x0) * dx + (y - y0) * dy) / length_sq : 0;
      // Holding t to the ends gives round caps; a segment of no length becomes a disc.
      t = std::clamp(t, 0.0, 1.0);
      const double d = std::hypot(x - (x0 + dx * t), y - (y0 + dy * t));
      // For width 3, a pixel 1 away is fully covered, one 1.75 away gets 0.25 and one 2 away gets
      // nothing.
      const double coverage = std::clamp(width / 2 + 0.5 - d, 0.0, 1.0);
      if (coverage > 0) BlendPixel(view.At(x, y), colour, coverage);
    }
}

void FillTriangle(const Image& view, const double (&x)[3], const double (&y)[3], RGBQUAD colour) {
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(x[k]) || !std::isfinite(y[k])) return;
  int32_t box[4];
  if (!Box(view, std::min({x[0], x[1], x[2]}) - 1, std::max({x[0], x[1], x[2]}) + 1,
           std::min({y[0], y[1], y[2]}) - 1, std::max({y[0], y[1], y[2]}) + 1, box))
    return;
  const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (area == 0) return;
  // The sign of the area tells the winding; multiplying by it makes the inside positive for either
  // order of the corners.
  const double turn = area > 0 ? 1 : -1;
  for (int32_t py = box[2]; py <= box[3]; ++py)
    for (int32_t px = box[0]; px <= box[1]; ++px) {
      // The signed distance to the nearest edge, positive inside.
      double inside = 1e300;
      for (int k = 0; k < 3; ++k) {
        const int n = (k + 1) % 3;
        const double ex = x[n] - x[k], ey = y[n] - y[k], length = std::hypot(ex, ey);
        if (length == 0) continue;
        const double d = turn * (ex * (py - y[k]) - ey * (px - x[k])) / length;
        inside = std::min(inside, d);
      }
      // A centre right on an edge is half covered, one 0.25 inside gets 0.75.
      const double coverage = std::clamp(0.5 + inside, 0.0, 1.0);
      if (coverage > 0) BlendPixel(view.At(px, py), colour, coverage);
    }
}
