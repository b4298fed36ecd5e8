#pragma once
// A picture of its own for drawing scene pictures: one per thread that draws frames.

#include <cstdint>

#include "formats/picture_formats.h"
#include "raster/renderer.h"
#include "raster/scene_picture.h"

class ScenePainter {
 public:
  // threads: those each picture is drawn on (RenderState::Threads), 0 every usable one.
  ScenePainter(int32_t w, int32_t h, int threads = 1);
  ScenePainter(const ScenePainter&) = delete;
  ScenePainter& operator=(const ScenePainter&) = delete;

  // Draws the scene's picture through cam (updated); the result stays until the next call.
  const ImageBuffer& Paint(const PointArray& points, const ChargeArray& charges,
                           const ViewCamera& cam, const ScenePictureStyle& style);

 private:
  ImageBuffer picture_;
  RenderState state_;
};

// Whether every pixel is the background (all zero).
bool IsEmptyPicture(const ImageBuffer& picture);
