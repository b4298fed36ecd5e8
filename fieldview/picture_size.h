#pragma once
// The sizes Save picture offers: any whole width and height above 0 whose picture of four
// bytes a pixel fits a signed 32-bit count, as `fieldlines render --size` accepts. Qt-free.

#include <cstdint>

// The most bytes a saved picture has.
inline constexpr int64_t kMaxSavedPictureBytes = INT32_MAX;
// The widest (or tallest) picture, one pixel in the other direction.
inline constexpr int32_t kMaxSavedPictureSide = int32_t(kMaxSavedPictureBytes / 4);

struct SavedPictureSize {
  int32_t w = 0;
  int32_t h = 0;
};

constexpr bool SavedPictureSizeFits(int32_t w, int32_t h) {
  return w > 0 && h > 0 && int64_t(w) * int64_t(h) * 4 <= kMaxSavedPictureBytes;
}
