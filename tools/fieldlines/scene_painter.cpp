/*
 * Draws scenes into pixels the painter owns, through an array view laid over them.
 */
#include "tools/fieldlines/scene_painter.h"

#include <algorithm>

#include "raster/array_view.h"

ScenePainter::ScenePainter(int32_t w, int32_t h) {
  picture_.w = w;
  picture_.h = h;
  // Sized before the view takes its address; resizing later would leave the view on freed memory.
  picture_.pixels.resize(size_t(w) * size_t(h));
  ConstructAry(AryPtr(view_), picture_.pixels.data(), 4, w, h);
}

// The view goes first, while picture_ still exists.
ScenePainter::~ScenePainter() { UnReferAry(AryPtr(view_), false); }

const Picture& ScenePainter::Paint(const PointArray& points, const ChargeArray& charges,
                                   const ViewCamera& cam, const ScenePictureStyle& style) {
  DrawScenePicture(view_, points, charges, cam, style, state_);
  return picture_;
}

bool IsEmptyPicture(const Picture& picture) {
  return std::all_of(picture.pixels.begin(), picture.pixels.end(),
                     [](const RGBQUAD& p) { return p == RGBQUAD{}; });
}
