#pragma once
// The paper a picture is drawn on. The renderers draw on black; a second drawing of the same
// scene in white gives each pixel's coverage, and with it the picture is laid on white paper
// (the colours that would vanish there, white and pale ones, darkened) or on none at all
// (coverage as the fourth byte, for a PNG with alpha).

#include "base/records.h"
#include "raster/image.h"
#include "scene/scene_file.h"

inline constexpr RGBQUAD kEquipotentialColour{120, 220, 80, 0};  // blue, green, red: a green

// The colour as it is drawn on the paper: on white, a colour lighter than kPaleLightness
// (white, pale ones) is darkened to kDarkenedLightness, keeping its hue; otherwise the
// colour itself. Lightness: 0.2126 red + 0.7152 green + 0.0722 blue, of 255.
inline constexpr double kPaleLightness = 160;
inline constexpr double kDarkenedLightness = 110;
RGBQUAD PaperColour(RGBQUAD colour, Paper paper);

// Lays the picture drawn on black onto the paper, pixel by pixel: coverage is the same
// drawing in white. White: background white, colours by PaperColour. Transparent: the
// colour undone from its coverage, the coverage in the fourth byte. Black: unchanged.
void LayOnPaper(const Image& picture, const Image& coverage, Paper paper);
