/*
 * Draws the points in list order, each over the pixels left by those before it, so a caller can
 * lay passes over one another by leaving ClearFirst off. A point is projected, then either covers
 * a disc with soft edges or sets one pixel darkened by distance. The caller owns the image and the
 * depth vector, but depth is refilled on each PixelDepth call, so no distance carries over between
 * frames.
 */
#pragma once
// A straightforward renderer written directly from the rules of each variant: one pixel
// at a time over each disc's clipped bounding square, the variant tested per pixel. The
// tests compare the real renderer against it bit for bit.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/renderer_kind.h"

// The caller sizes pixels to w * h; rendering does not resize it.
struct ReferenceImage {
  int32_t w = 0;
  int32_t h = 0;
  std::vector<RGBQUAD> pixels;  // rows top to bottom
  RGBQUAD& at(int32_t x, int32_t y) { return pixels[size_t(y) * w + x]; }
};

// Halves round to even in the default mode: 255 over 0 at c = 0.5 is 127.5, giving 128. With c
// from 0 to 1 the result fits a byte.
inline uint8_t ReferenceBlend(uint8_t old, uint8_t colour, double c) {
  return uint8_t(std::nearbyint(old * (1 - c) + colour * c));
}

inline void ReferenceRender(RendererKind kind, ReferenceImage& img, const PointArray& points,
                            const ViewCamera& cam, std::vector<float>& depth, bool ClearFirst,
                            bool DrawRed, bool DrawBlueGreen) {
  const int32_t w = img.w, h = img.h;
  if (ClearFirst) std::memset(static_cast<void*>(img.pixels.data()), 0, img.pixels.size() * 4);
  const bool disc = kind == RendererKind::DiscStereo || kind == RendererKind::DiscCopyOpaque ||
                    kind == RendererKind::DiscBlendAll;
  // Only DiscStereo honours the channel switches.
  if (kind != RendererKind::DiscStereo) DrawRed = DrawBlueGreen = true;
  if (kind == RendererKind::PixelDepth) depth.assign(size_t(w) * h, 0.0f);
  const int32_t cw = w / 2, ch = h / 2;
  for (const TracePoint& p : points) {
    if (disc) {
      ProjectedPoint pp;
      if (!ProjectPoint(cam, p.Position, pp)) continue;
      const double cx = cw + pp.ScreenX, cy = ch - pp.ScreenY;
      const double r = 10 / pp.Depth;
      // The disc's area caps its coverage, so small discs turn faint: depth 100 gives r = 0.1 and
      // a = 0.0314, while depth 600 gives about 0.00087 and is skipped.
      double a = 3.14 * r * r;
      if (a > 1) a = 1;
      if (a < 0.001) continue;
      // Clipped as doubles, since a far centre or huge radius would not fit an int32_t.
      const double fy0 = std::max(0.0, std::floor(cy + 0.5 - r));
      const double fy1 = std::min(std::ceil(cy - 0.5 + r), double(h - 1));
      const double fx0 = std::max(std::floor(cx + 0.5 - r), 0.0);
      const double fx1 = std::min(std::ceil(cx - 0.5 + r), double(w - 1));
      if (!(fy0 <= fy1 && fx0 <= fx1)) continue;  // empty, or not a number
      for (int32_t y = int32_t(fy0); y <= int32_t(fy1); ++y)
        for (int32_t x = int32_t(fx0); x <= int32_t(fx1); ++x) {
          const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
          // With r = 10, coverage is 1 at d = 9.5, 0.5 at d = 10 and 0 at d = 10.5.
          double c = r - d + 0.5;
          if (c < 0) c = 0;
          if (c > a) c = a;
          RGBQUAD& px = img.at(x, y);
          if (kind != RendererKind::DiscBlendAll && c == 1.0) {
            if (kind == RendererKind::DiscCopyOpaque) {
              px = p.Colour;
            } else {
              if (DrawBlueGreen) px.rgbBlue = p.Colour.rgbBlue, px.rgbGreen = p.Colour.rgbGreen;
              if (DrawRed) px.rgbRed = p.Colour.rgbRed;
            }
          } else if (kind == RendererKind::DiscBlendAll || c != 0) {
            // Blending leaves the fourth byte alone; only the opaque copy above writes it.
            if (DrawBlueGreen) {
              px.rgbBlue = ReferenceBlend(px.rgbBlue, p.Colour.rgbBlue, c);
              px.rgbGreen = ReferenceBlend(px.rgbGreen, p.Colour.rgbGreen, c);
            }
            if (DrawRed) px.rgbRed = ReferenceBlend(px.rgbRed, p.Colour.rgbRed, c);
          }
        }
    } else {
      ProjectedPoint3 pp;
      if (!ProjectPoint(cam, p.Position, pp)) continue;
      const double fx = std::nearbyint(cw + pp.ScreenX), fy = std::nearbyint(ch - pp.ScreenY);
      // Written as a negation so that NaN is dropped too.
      if (!(fx >= 0 && fy >= 0 && fx < w && fy < h)) continue;
      const size_t i = size_t(fy) * w + size_t(fx);
      // A cell of 0 is empty. At equal distance the earlier point stays.
      if (kind == RendererKind::PixelDepth && depth[i] != 0 && !(pp.DistSq < depth[i])) continue;
      const double f = 1 / (pp.DistSq + 1);
      img.pixels[i].rgbBlue = uint8_t(std::nearbyint(p.Colour.rgbBlue * f));
      img.pixels[i].rgbGreen = uint8_t(std::nearbyint(p.Colour.rgbGreen * f));
      img.pixels[i].rgbRed = uint8_t(std::nearbyint(p.Colour.rgbRed * f));
      if (kind == RendererKind::PixelDepth) depth[i] = float(pp.DistSq);
    }
  }
}
