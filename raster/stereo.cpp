#include "raster/stereo.h"

void RenderStereo(bool Loading, ViewCamera& Camera, double EyeDistance, SurfaceLender& Pic,
                  PixelSurface& CurrentDIB, const PointArray& Points, RenderState& state) {
  if (Loading) return;
  const ViewCamera saved = Camera;  // the whole record, cached vectors included

  // Right eye into blue and green, on a cleared surface.
  VecAddScaled(Camera.Position, Camera.Right, EyeDistance);
  CameraUpdate(Camera);
  Pic.GetDIB(CurrentDIB);
  RenderPoints(RendererKind::DiscStereo, CurrentDIB.Data, Points, Camera, state,
               /*ClearFirst=*/true, /*DrawRed=*/false, /*DrawBlueGreen=*/true);
  Pic.RestoreDIB(CurrentDIB);
  Camera = saved;

  // Left eye into red, over the first image.
  VecAddScaled(Camera.Position, Camera.Right, -EyeDistance);
  CameraUpdate(Camera);
  Pic.GetDIB(CurrentDIB);
  RenderPoints(RendererKind::DiscStereo, CurrentDIB.Data, Points, Camera, state,
               /*ClearFirst=*/false, /*DrawRed=*/true, /*DrawBlueGreen=*/false);
  Pic.RestoreDIB(CurrentDIB);
  Camera = saved;
}
