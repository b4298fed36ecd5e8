#pragma once
// Text drawn by the project's own code from one font, DejaVu Sans, rasterised by
// stb_truetype, so that a picture with text has the same bytes wherever it is drawn. Text
// is UTF-8; a size is the font's em in pixels; x and y are pixels of the renderers (pixel
// (x, y) has its centre at x, y), y the baseline.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "raster/image.h"

// Debian's fonts-dejavu-core.
inline constexpr const char* kTextFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Whether the font could be read (it is read once, on first use).
bool TextFontAvailable();

// The advance of the text in pixels at size; 0 without the font.
double TextWidth(std::string_view text, double size);

// The font's ascent and descent (a positive number) in pixels at size.
double TextAscent(double size);
double TextDescent(double size);

// The coverage of the pixels the glyphs cover, 0 to 255, over a box of pixels.
struct TextMask {
  int32_t x0 = 0, y0 = 0, w = 0, h = 0;  // the box's first pixel and size
  std::vector<uint8_t> coverage;         // w x h, top row first
};

// The mask of the text starting at x on the baseline y, grown by margin pixels all round.
TextMask MaskText(std::string_view text, double x, double y, double size, int32_t margin = 0);

// The mask widened by radius pixels: each pixel the most of the coverage within radius,
// its edge blended (the halo that keeps text legible over lines).
TextMask HaloOf(const TextMask& mask, double radius);

// Blends colour over the mask's pixels by their coverage, times opacity.
void BlendMask(const Image& view, const TextMask& mask, RGBQUAD colour, double opacity = 1);

// Blends colour over the pixels the glyphs cover, the text starting at x on the baseline y.
void DrawText(const Image& view, std::string_view text, double x, double y, double size,
              RGBQUAD colour);
