#pragma once
// The red and cyan anaglyph frame: the scene drawn twice into one surface, once from an eye
// shifted by EyeDistance along the camera's Right into blue and green (clearing first),
// once from the other eye, shifted the other way, into red over it.

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/renderer.h"
#include "viewer/surface_lender.h"

// Draws one stereo frame into the lender's surface, borrowing it through CurrentDIB for
// each pass; does nothing while Loading. Camera is shifted during each pass and copied
// back whole (cached fields included) afterwards, so it ends exactly as it began;
// CurrentDIB ends all zero. No repaint.
void RenderStereo(bool Loading, ViewCamera& Camera, double EyeDistance, SurfaceLender& Pic,
                  PixelSurface& CurrentDIB, const PointArray& Points, RenderState& state);
