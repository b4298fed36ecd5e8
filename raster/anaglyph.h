#pragma once
// The red and cyan anaglyph: the points drawn twice into one image as discs, from the eye
// shifted by +eye along the camera's Right into blue and green (clearing first), then from
// the eye shifted by -eye into red over it.

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/image.h"
#include "raster/renderer.h"

// The camera of an eye: cam with its Position moved by shift along its Right, updated.
ViewCamera EyeCamera(const ViewCamera& cam, double shift);

// Both passes into image, each through its eye's camera.
void RenderAnaglyph(const Image& image, const PointArray& points, const ViewCamera& cam, double eye,
                    RenderState& state);
