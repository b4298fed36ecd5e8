#pragma once
// The charges of a scene file made visible: each drawn over the picture as a round disc in
// the colour of its sign, warm for a positive charge and cool for a negative one, ringed
// in white. Its radius follows the distance as the cloud's discs do, kChargeDiscScale /
// Depth pixels, but never falls below kMinChargeDiscRadius, so a far charge stays in
// sight. The seven programs' pictures have no charge discs.

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/image.h"

inline constexpr double kChargeDiscScale = 40;     // pixels at Depth 1 (the cloud's is 10)
inline constexpr double kMinChargeDiscRadius = 5;  // pixels
inline constexpr RGBQUAD kPositiveChargeColour{40, 120, 255, 0};  // blue, green, red: orange
inline constexpr RGBQUAD kNegativeChargeColour{255, 150, 40, 0};  // a light blue

// The colour of a charge's disc.
RGBQUAD ChargeDiscColour(const FieldCharge& charge);

// The disc's radius in pixels at a Depth (distance along the view / view distance).
double ChargeDiscRadius(double depth);

// The radius of a charge's disc in the teaching picture: ChargeDiscRadius grown with the
// square root of |q| (the area in proportion to |q|), from half to 2.5 times; a unit
// charge's is ChargeDiscRadius.
double TeachingDiscRadius(double depth, double q);

// Draws every charge in front of the camera as its disc, in order, blending its edge;
// DrawRed and DrawBlueGreen switch the channels written, as the anaglyph's passes do;
// grown: each of TeachingDiscRadius.
void DrawChargeDiscs(const Image& view, const ChargeArray& charges, const ViewCamera& cam,
                     bool DrawRed = true, bool DrawBlueGreen = true, bool grown = false);
