#pragma once
// The one image type: width x height pixels of 32 bits (blue, green, red, fourth byte), rows
// top to bottom, stride pixels from the start of a row to the start of the next. An Image
// views memory that its owner keeps: an ImageBuffer, a bitmap section, a shared-memory
// segment, a canvas's bytes. Every renderer draws into one; the encoders and the presenters
// read one.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/records.h"

struct Image {
  RGBQUAD* pixels = nullptr;  // the top row's first pixel; null in the empty image
  int32_t w = 0;
  int32_t h = 0;
  int32_t stride = 0;  // pixels, at least w

  RGBQUAD& At(int32_t x, int32_t y) const { return pixels[ptrdiff_t(y) * stride + x]; }
  RGBQUAD* Row(int32_t y) const { return pixels + ptrdiff_t(y) * stride; }
};

// Rows of w pixels with no gap between them.
inline Image PackedImage(RGBQUAD* pixels, int32_t w, int32_t h) { return {pixels, w, h, w}; }

// An image that owns its pixels: w x h of them, top row first, no gap between rows.
struct ImageBuffer {
  int32_t w = 0;
  int32_t h = 0;
  std::vector<RGBQUAD> pixels;

  // The pixels as an Image; valid while the buffer keeps its size (a move keeps them).
  Image View() { return PackedImage(pixels.data(), w, h); }
  // The same for a reader, which must not change the pixels.
  Image View() const { return PackedImage(const_cast<RGBQUAD*>(pixels.data()), w, h); }
};

// A w x h buffer of zero pixels; an empty one when either side is 0 or less.
inline ImageBuffer MakeImageBuffer(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return {};
  return {w, h, std::vector<RGBQUAD>(size_t(w) * size_t(h))};
}

// A buffer holding a copy of the image's pixels.
inline ImageBuffer ImageCopy(const Image& image) {
  if (image.pixels == nullptr || image.w <= 0 || image.h <= 0) return {};
  ImageBuffer copy{image.w, image.h, std::vector<RGBQUAD>()};
  copy.pixels.reserve(size_t(image.w) * size_t(image.h));
  for (int32_t y = 0; y < image.h; ++y)
    copy.pixels.insert(copy.pixels.end(), image.Row(y), image.Row(y) + image.w);
  return copy;
}

// Copies the pixels of from into to, row by row, over the width and height both have.
inline void CopyImage(const Image& from, const Image& to) {
  const int32_t w = from.w < to.w ? from.w : to.w;
  const int32_t h = from.h < to.h ? from.h : to.h;
  if (from.pixels == nullptr || to.pixels == nullptr || w <= 0) return;
  for (int32_t y = 0; y < h; ++y) {
    const RGBQUAD* source = from.Row(y);
    RGBQUAD* target = to.Row(y);
    for (int32_t x = 0; x < w; ++x) target[x] = source[x];
  }
}
