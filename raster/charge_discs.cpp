/*
 * Paints charges over a finished picture, one after another, so a later disc covers an earlier one
 * whatever their depths. Each centre is projected, a radius is chosen from its depth, and the
 * pixels of the clipped bounding square are blended twice: white out to the full radius, then the
 * sign's colour over a slightly smaller disc, which leaves the ring.
 */
#include "raster/charge_discs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr RGBQUAD kRim = kWhite;
constexpr double kRimWidth = 1.5;  // pixels

uint8_t Blend(uint8_t under, uint8_t over, double coverage) {
  return uint8_t(std::lrint(under + (double(over) - under) * coverage));
}

// Coverage of a pixel whose centre is d pixels from a disc's centre of radius r.
double Coverage(double d, double r) { return std::clamp(r + 0.5 - d, 0.0, 1.0); }

}  // namespace

RGBQUAD ChargeDiscColour(const FieldCharge& charge) {
  // A charge of exactly zero takes the negative colour.
  return charge.Charge > 0 ? kPositiveChargeColour : kNegativeChargeColour;
}

double ChargeDiscRadius(double depth) {
  // The minimum holds from Depth 8 on: 40 / 8 = 5, while Depth 4 gives 10 pixels.
  return std::max(kMinChargeDiscRadius, kChargeDiscScale / depth);
}

double TeachingDiscRadius(double depth, double q) {
  // A charge of 4 or -4 doubles the radius; the limits are reached at |q| = 0.25 and 6.25.
  const double growth = std::clamp(std::sqrt(std::fabs(q)), 0.5, 2.5);
  return ChargeDiscRadius(depth) * growth;
}

void DrawChargeDiscs(const Image& view, const ChargeArray& charges, const ViewCamera& cam,
                     bool DrawRed, bool DrawBlueGreen, bool grown) {
  const int32_t w = view.w, h = view.h;
  if (w <= 0 || h <= 0 || view.pixels == nullptr) return;
  const int32_t centre_x = w / 2, centre_y = h / 2;  // whole pixels: integer division
  for (const FieldCharge& charge : charges) {
    ProjectedPoint p;
    if (!ProjectPoint(cam, charge.Position, p)) continue;
    const double cx = centre_x + p.ScreenX, cy = centre_y - p.ScreenY;
    if (!std::isfinite(cx) || !std::isfinite(cy)) continue;
    const double r = grown ? TeachingDiscRadius(p.Depth, charge.Charge) : ChargeDiscRadius(p.Depth);
    // Clipped as doubles, since a very near charge can give bounds too large for the int32_t loop
    // counters.
    const double x0 = std::max(0.0, std::floor(cx - r - 1)), x1 = std::min(w - 1.0, cx + r + 1);
    const double y0 = std::max(0.0, std::floor(cy - r - 1)), y1 = std::min(h - 1.0, cy + r + 1);
    if (!(x0 <= x1) || !(y0 <= y1)) continue;
    const RGBQUAD fill = ChargeDiscColour(charge);
    for (int32_t y = int32_t(y0); y <= int32_t(y1); ++y) {
      for (int32_t x = int32_t(x0); x <= int32_t(x1); ++x) {
        const double d = std::hypot(x - cx, y - cy);
        // For r = 10 the white is full up to d = 9.5 and gone at 10.5, the fill full up to 8 and
        // gone at 9.
        const double rim = Coverage(d, r), inside = Coverage(d, r - kRimWidth);
        if (rim <= 0) continue;
        RGBQUAD& px = view.At(x, y);
        // Blended in a copy, so that channels switched off and the fourth byte keep their values.
        RGBQUAD c = px;
        c.rgbBlue = Blend(Blend(c.rgbBlue, kRim.rgbBlue, rim), fill.rgbBlue, inside);
        c.rgbGreen = Blend(Blend(c.rgbGreen, kRim.rgbGreen, rim), fill.rgbGreen, inside);
        c.rgbRed = Blend(Blend(c.rgbRed, kRim.rgbRed, rim), fill.rgbRed, inside);
        if (DrawBlueGreen) px.rgbBlue = c.rgbBlue, px.rgbGreen = c.rgbGreen;
        if (DrawRed) px.rgbRed = c.rgbRed;
      }
    }
  }
}
