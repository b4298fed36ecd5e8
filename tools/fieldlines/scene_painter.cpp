/*
 * Keeps one picture and one render state across calls, so that a thread drawing many frames does
 * not allocate a new picture for each.
 */
#include "tools/fieldlines/scene_painter.h"

#include <algorithm>

#include "base/processors.h"

ScenePainter::ScenePainter(int32_t w, int32_t h, int threads) : picture_(MakeImageBuffer(w, h)) {
  state_.Threads = threads > 0 ? threads : UsableProcessors();
}

const ImageBuffer& ScenePainter::Paint(const PointArray& points, const ChargeArray& charges,
                                       const ViewCamera& cam, const ScenePictureStyle& style) {
  DrawScenePicture(picture_.View(), points, charges, cam, style, state_);
  return picture_;
}

// Stops at the first pixel that differs from zero; a picture without pixels counts as empty.
bool IsEmptyPicture(const ImageBuffer& picture) {
  return std::all_of(picture.pixels.begin(), picture.pixels.end(),
                     [](const RGBQUAD& p) { return p == RGBQUAD{}; });
}
