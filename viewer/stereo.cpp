#include "viewer/stereo.h"

#include "raster/anaglyph.h"

void RenderStereo(bool Loading, ViewCamera& Camera, double EyeDistance, SurfaceLender& Pic,
                  PixelSurface& CurrentDIB, const PointArray& Points, RenderState& state) {
  if (Loading) return;
  const ViewCamera saved = Camera;  // the whole record, cached vectors included

  // Right eye into blue and green, on a cleared surface.
  Camera = EyeCamera(saved, EyeDistance);
  Pic.GetDIB(CurrentDIB);
  RenderPoints(RendererKind::DiscStereo, PixelImage(CurrentDIB), Points, Camera, state,
               /*ClearFirst=*/true, /*DrawRed=*/false, /*DrawBlueGreen=*/true);
  Pic.RestoreDIB(CurrentDIB);
  Camera = saved;

  // Left eye into red, over the first image.
  Camera = EyeCamera(saved, -EyeDistance);
  Pic.GetDIB(CurrentDIB);
  RenderPoints(RendererKind::DiscStereo, PixelImage(CurrentDIB), Points, Camera, state,
               /*ClearFirst=*/false, /*DrawRed=*/true, /*DrawBlueGreen=*/false);
  Pic.RestoreDIB(CurrentDIB);
  Camera = saved;
}
