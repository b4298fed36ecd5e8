/*
 * Moves a picture from black to its final background in place, with the same drawing in white as
 * coverage. LayOnPaper divides each pixel by its coverage to regain the drawn colour. It then
 * stores that colour with its alpha, or blends it over white once PaperColour has darkened pale
 * ones.
 */
#include "raster/paper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

double Lightness(double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

uint8_t Byte(double v) { return uint8_t(std::clamp(std::lrint(v), 0L, 255L)); }

}  // namespace

RGBQUAD PaperColour(RGBQUAD c, Paper paper) {
  if (paper != Paper::White) return c;
  const double light = Lightness(c.rgbRed, c.rgbGreen, c.rgbBlue);
  if (light <= kPaleLightness) return c;
  // White has lightness 255, so k is 110 / 255 and each channel becomes 110.
  const double k = kDarkenedLightness / light;
  return {Byte(c.rgbBlue * k), Byte(c.rgbGreen * k), Byte(c.rgbRed * k), c.rgbAlpha};
}

void LayOnPaper(const Image& picture, const Image& coverage, Paper paper) {
  if (paper == Paper::Black || picture.pixels == nullptr) return;
  for (int32_t y = 0; y < picture.h; ++y) {
    RGBQUAD* row = picture.Row(y);
    const RGBQUAD* cover = coverage.Row(y);
    for (int32_t x = 0; x < picture.w; ++x) {
      const RGBQUAD a = cover[x];
      const double alpha = std::max({a.rgbBlue, a.rgbGreen, a.rgbRed}) / 255.0;
      RGBQUAD& p = row[x];
      // The colour that was drawn, undone from its coverage.
      RGBQUAD c{};
      // Without coverage c stays zero, which avoids dividing by zero.
      if (alpha > 0)
        c = {Byte(p.rgbBlue / alpha), Byte(p.rgbGreen / alpha), Byte(p.rgbRed / alpha), 0};
      if (paper == Paper::Transparent) {
        p = c;
        p.rgbAlpha = Byte(alpha * 255);
        continue;
      }
      const RGBQUAD d = PaperColour(c, Paper::White);
      // Coverage 51 is alpha 0.2: a grey stored as 20 was drawn as 100 and becomes 204 + 20 = 224.
      p.rgbBlue = Byte(255 * (1 - alpha) + d.rgbBlue * alpha);
      p.rgbGreen = Byte(255 * (1 - alpha) + d.rgbGreen * alpha);
      p.rgbRed = Byte(255 * (1 - alpha) + d.rgbRed * alpha);
      p.rgbAlpha = 0;
    }
  }
}
