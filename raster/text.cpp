/*
 * Text goes through three stages: the UTF-8 is decoded and walked glyph by glyph to place the pen,
 * the glyphs are rasterised into a coverage mask in its own box, and the mask, or a halo made from
 * it, is blended into an image. Measuring and drawing share the same walk, so a measured width
 * agrees with the drawn advance. All of it relies on one font loaded on first use; without it,
 * widths are 0 and masks empty, and drawing does nothing.
 */
#include "raster/text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

// The rasteriser compiled here, with the project's flags, its functions private to this file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace {

// info points into bytes, so bytes must stay unchanged and in place for as long as info is used.
struct Font {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  bool ok = false;
};

const Font& TheFont() {
  static Font font;
  static std::once_flag once;
  // Runs a single time even when several threads ask at once. A missing file leaves bytes empty
  // and ok false, and the load is not tried again.
  std::call_once(once, [] {
    std::ifstream in(kTextFontPath, std::ios::binary);
    font.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font.ok = !font.bytes.empty() &&
              stbtt_InitFont(&font.info, font.bytes.data(),
                             stbtt_GetFontOffsetForIndex(font.bytes.data(), 0)) != 0;
  });
  return font;
}

// The next code point of UTF-8 text at i (advanced); a malformed byte reads as U+FFFD.
int NextCodePoint(std::string_view s, size_t& i) {
  // Needs i < s.size(). At least one byte is consumed whatever it holds, so a loop over the text
  // ends.
  const auto b = static_cast<unsigned char>(s[i++]);
  int extra = 0, cp = 0;
  if (b < 0x80) return b;
  // The lead byte tells how many bytes follow and gives the top bits: C3 A9 starts with cp = 3 and
  // one more byte, then (3 << 6) | 0x29 gives E9.
  if ((b & 0xE0) == 0xC0)
    extra = 1, cp = b & 0x1F;
  else if ((b & 0xF0) == 0xE0)
    extra = 2, cp = b & 0x0F;
  else if ((b & 0xF8) == 0xF0)
    extra = 3, cp = b & 0x07;
  else
    return 0xFFFD;
  for (int k = 0; k < extra; ++k) {
    // i stays on the byte that broke the sequence, so that byte is read as the start of the next
    // character and not swallowed.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

uint8_t Blend(uint8_t under, uint8_t over, double coverage) {
  return uint8_t(std::lrint(under + (double(over) - under) * coverage));
}

// Walks the glyphs: each with its code point and its pen position in pixels.
template <typename Visit>
double Walk(const Font& font, std::string_view text, float scale, Visit visit) {
  double pen = 0;
  int previous = 0;
  for (size_t i = 0; i < text.size();) {
    const int cp = NextCodePoint(text, i);
    // Kerning shifts the pen before the visit, so the glyph is placed with it; the first glyph has
    // no predecessor and gets none.
    if (previous != 0)
      pen += scale * float(stbtt_GetCodepointKernAdvance(&font.info, previous, cp));
    visit(cp, pen);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font.info, cp, &advance, &bearing);
    pen += scale * float(advance);
    previous = cp;
  }
  return pen;
}

}  // namespace

bool TextFontAvailable() { return TheFont().ok; }

double TextWidth(std::string_view text, double size) {
  const Font& font = TheFont();
  if (!font.ok) return 0;
  const float scale = stbtt_ScaleForMappingEmToPixels(&font.info, float(size));
  return Walk(font, text, scale, [](int, double) {});
}

double TextAscent(double size) {
  const Font& font = TheFont();
  if (!font.ok) return 0;
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &gap);
  return stbtt_ScaleForMappingEmToPixels(&font.info, float(size)) * float(ascent);
}

double TextDescent(double size) {
  const Font& font = TheFont();
  if (!font.ok) return 0;
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &gap);
  // stb_truetype gives the descent as a negative number below the baseline, hence the minus sign.
  return -stbtt_ScaleForMappingEmToPixels(&font.info, float(size)) * float(descent);
}

TextMask MaskText(std::string_view text, double x, double y, double size, int32_t margin) {
  TextMask mask;
  const Font& font = TheFont();
  // Written as !(size > 0) so that NaN is refused too. The mask returned has w and h of 0, which
  // blends nothing.
  if (!font.ok || !std::isfinite(x) || !std::isfinite(y) || !(size > 0) || size > 4096) return mask;
  const float scale = stbtt_ScaleForMappingEmToPixels(&font.info, float(size));
  // The glyph's origin in the raster of stb_truetype is a pixel's corner; the renderers'
  // pixel x covers x - 1/2 to x + 1/2.
  const double left = x + 0.5, base = std::floor(y + 0.5);
  // Only the baseline is rounded to a whole pixel row; the horizontal fraction is kept and handed
  // to the rasteriser glyph by glyph.
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &gap);
  const double width = Walk(font, text, scale, [](int, double) {});
  mask.x0 = int32_t(std::floor(left)) - 2 - margin;
  mask.y0 = int32_t(base - std::ceil(scale * float(ascent))) - 2 - margin;
  // The two extra ems leave room for ink that reaches past the last advance: a width of 50.3 at
  // size 12 without margin gives 51 + 24 + 4 = 79 pixels.
  mask.w = int32_t(std::ceil(width)) + 2 * int32_t(std::ceil(size)) + 4 + 2 * margin;
  mask.h = int32_t(std::ceil(scale * float(ascent - descent))) + 4 + 2 * margin;
  mask.coverage.assign(size_t(mask.w) * size_t(mask.h), 0);
  std::vector<unsigned char> ink;
  Walk(font, text, scale, [&](int cp, double pen) {
    const double at = left + pen;
    const double whole = std::floor(at);
    // A glyph at 10.75 is rasterised with a shift of 0.75 and placed from pixel 10, so spacing is
    // not rounded to whole pixels.
    const auto shift = float(at - whole);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&font.info, cp, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    // A space has no ink but still moves the pen, which Walk does after this returns.
    if (gw <= 0 || gh <= 0) return;
    ink.assign(size_t(gw) * size_t(gh), 0);
    stbtt_MakeCodepointBitmapSubpixel(&font.info, ink.data(), gw, gh, gw, scale, scale, shift, 0,
                                      cp);
    for (int gy = 0; gy < gh; ++gy) {
      const int64_t my = int64_t(base) + y0 + gy - mask.y0;
      if (my < 0 || my >= mask.h) continue;
      for (int gx = 0; gx < gw; ++gx) {
        const int64_t mx = int64_t(whole) + x0 + gx - mask.x0;
        if (mx < 0 || mx >= mask.w) continue;
        uint8_t& m = mask.coverage[size_t(my) * size_t(mask.w) + size_t(mx)];
        // Where the boxes of neighbouring glyphs overlap, the larger coverage wins; plain
        // assignment would let an empty corner erase ink.
        m = std::max<uint8_t>(m, ink[size_t(gy) * size_t(gw) + size_t(gx)]);
      }
    }
  });
  return mask;
}

TextMask HaloOf(const TextMask& mask, double radius) {
  // The halo keeps the mask's box and is cut off at its border, so the mask needs a margin at
  // least as wide as the halo's reach.
  TextMask halo = mask;
  const auto reach = int32_t(std::ceil(radius));
  for (int32_t y = 0; y < mask.h; ++y)
    for (int32_t x = 0; x < mask.w; ++x) {
      double most = 0;
      for (int32_t dy = -reach; dy <= reach; ++dy)
        for (int32_t dx = -reach; dx <= reach; ++dx) {
          const int32_t sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= mask.w || sy >= mask.h) continue;
          // With radius 2, ink 1 pixel away counts in full, 2 away by half and 3 away not at all.
          const double edge = std::clamp(radius + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
          // Reads from mask while writing to halo; reading back halo would spread the ink further
          // with each pixel.
          most = std::max(most, edge * mask.coverage[size_t(sy) * size_t(mask.w) + size_t(sx)]);
        }
      halo.coverage[size_t(y) * size_t(mask.w) + size_t(x)] = uint8_t(std::lrint(most));
    }
  return halo;
}

void BlendMask(const Image& view, const TextMask& mask, RGBQUAD colour, double opacity) {
  if (view.pixels == nullptr) return;
  for (int32_t my = 0; my < mask.h; ++my) {
    const int64_t y = int64_t(mask.y0) + my;
    if (y < 0 || y >= view.h) continue;
    for (int32_t mx = 0; mx < mask.w; ++mx) {
      const int64_t x = int64_t(mask.x0) + mx;
      const uint8_t a = mask.coverage[size_t(my) * size_t(mask.w) + size_t(mx)];
      if (a == 0 || x < 0 || x >= view.w) continue;
      RGBQUAD& p = view.At(int32_t(x), int32_t(y));
      // Blend needs this between 0 and 1, so opacity must be too.
      const double coverage = a / 255.0 * opacity;
      p.rgbBlue = Blend(p.rgbBlue, colour.rgbBlue, coverage);
      p.rgbGreen = Blend(p.rgbGreen, colour.rgbGreen, coverage);
      p.rgbRed = Blend(p.rgbRed, colour.rgbRed, coverage);
    }
  }
}

void DrawText(const Image& view, std::string_view text, double x, double y, double size,
              RGBQUAD colour) {
  BlendMask(view, MaskText(text, x, y, size), colour);
}
