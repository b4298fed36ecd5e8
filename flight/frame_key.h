#pragma once
// What a frame of the picture is drawn from. A tick whose key equals the key of the frame
// on the screen would draw the same bytes again, so it draws and shows nothing.

#include <cstdint>
#include <cstring>

#include "geometry/camera.h"

struct FrameKey {
  ViewCamera Camera;       // every field, cached ones included, bit for bit
  uint64_t Scene = 0;      // the count of scene rebuilds
  double EyeDistance = 0;  // metres
  uint64_t Surface = 0;    // which image is drawn into (its owner names it), and its size
  int32_t W = 0;
  int32_t H = 0;
};

// Bit for bit: a camera that holds the same numbers draws the same picture, and -0 or a NaN
// count as what they are.
inline bool SameFrame(const FrameKey& a, const FrameKey& b) {
  static_assert(sizeof(ViewCamera) == 23 * sizeof(double), "ViewCamera holds only doubles");
  // memcmp on purpose: the bits, not the values (no padding, as the assertion shows).
  // NOLINTBEGIN(bugprone-suspicious-memory-comparison)
  return std::memcmp(&a.Camera, &b.Camera, sizeof(ViewCamera)) == 0 && a.Scene == b.Scene &&
         std::memcmp(&a.EyeDistance, &b.EyeDistance, sizeof(double)) == 0 &&
         a.Surface == b.Surface && a.W == b.W && a.H == b.H;
  // NOLINTEND(bugprone-suspicious-memory-comparison)
}
