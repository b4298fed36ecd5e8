/*
 * Draws one program's points into a newly made picture with a render state that lives for this
 * call only, so a later picture starts from a fresh state.
 */
#include "tools/fieldlines/render_picture.h"

#include "raster/anaglyph.h"
#include "raster/renderer.h"

ImageBuffer RenderPicture(const ProgramVariant& program, const PointArray& points,
                          const ViewCamera& cam, double eyeDistance, int32_t w, int32_t h) {
  ImageBuffer picture = MakeImageBuffer(w, h);
  RenderState state;
  if (program.Window == WindowKind::Stereo)
    RenderAnaglyph(picture.View(), points, cam, eyeDistance, state);
  else
    RenderPoints(program.Drawing.Renderer, picture.View(), points, cam, state, true);
  return picture;
}
