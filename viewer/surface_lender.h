#pragma once
// The protocol by which a surface is lent for drawing, as the display control lends its
// own (viewer/bitmap_display.h) and as a caller lends one it keeps.

#include "viewer/pixel_surface.h"

// Lends a surface for drawing: GetDIB fills CurrentDIB with a non-owning copy of the
// surface record, RestoreDIB zeroes it again without touching the surface.
class SurfaceLender {
 public:
  virtual ~SurfaceLender() = default;
  virtual void GetDIB(PixelSurface& CurrentDIB) = 0;
  virtual void RestoreDIB(PixelSurface& CurrentDIB) = 0;
};

// Lends a surface that stays with its caller, such as the fresh surface the headless tool
// draws a stereo frame into; the same protocol as the display control, with no picture.
class PlainSurfaceLender final : public SurfaceLender {
 public:
  explicit PlainSurfaceLender(const PixelSurface& surface) : surface_(surface) {}
  void GetDIB(PixelSurface& CurrentDIB) override { CurrentDIB = surface_; }
  void RestoreDIB(PixelSurface& CurrentDIB) override { CurrentDIB = PixelSurface{}; }

 private:
  const PixelSurface& surface_;
};
