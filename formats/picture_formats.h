#pragma once
// A picture as its pixels, and the encodings that `fieldlines render` and the explorer's
// Save picture write.

#include <cstdint>
#include <string>
#include <vector>

#include "base/records.h"

struct Picture {
  int32_t w = 0;
  int32_t h = 0;
  std::vector<RGBQUAD> pixels;  // w * h, top row first, first index the column
};

// w * h * 4 bytes: blue, green, red, fourth byte per pixel, top row first.
std::string EncodeRawPicture(const Picture& picture);
// An 8-bit RGB PNG of the picture (the fourth byte is left out). Empty on failure.
std::string EncodePngPicture(const Picture& picture);
