#pragma once
// The encodings of a picture that `fieldlines render` and the explorer's Save picture write.

#include <string>

#include "raster/image.h"

// w * h * 4 bytes: blue, green, red, fourth byte per pixel, top row first.
std::string EncodeRawPicture(const Image& picture);
// An 8-bit RGB PNG of the picture (the fourth byte is left out). Empty on failure or for an
// empty picture.
std::string EncodePngPicture(const Image& picture);
// An 8-bit RGBA PNG: the fourth byte is the alpha (0 transparent, 255 opaque).
std::string EncodePngPictureWithAlpha(const Image& picture);
