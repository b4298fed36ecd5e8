#pragma once
// The cursor of a locked pointer. A Wayland client cannot move the pointer, and a locked one
// does not move at all: what moves is this cursor, by the relative motion the compositor
// reports. It is where it was last put plus the travel gathered since, so a tick that reads
// it and puts it back relative to the read (the window core's capture) turns by exactly the
// motion that arrived, and a put outright drops what was gathered.
//
// Positions in 1/256 of a pixel, the fixed point of Wayland's motion; a read gives the pixel
// the position lies in, and the fraction stays for the next read.

#include <cstdint>
#include <limits>

class RelativeCursor {
 public:
  static constexpr int64_t kUnit = 256;  // one pixel

  // Motion of (dx, dy) / kUnit pixels.
  void Travel(int64_t dx, int64_t dy) {
    x_ = Clamp(x_ + dx);
    y_ = Clamp(y_ + dy);
  }
  int32_t X() const { return Pixel(x_); }
  int32_t Y() const { return Pixel(y_); }
  void MoveBy(int32_t dx, int32_t dy) { Travel(int64_t(dx) * kUnit, int64_t(dy) * kUnit); }
  void MoveTo(int32_t x, int32_t y) {
    x_ = int64_t(x) * kUnit;
    y_ = int64_t(y) * kUnit;
  }

 private:
  // Far beyond any screen, and every pixel of it an int32_t.
  static constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) * kUnit;
  static int64_t Clamp(int64_t v) { return v < -kLimit ? -kLimit : v > kLimit ? kLimit : v; }
  static int32_t Pixel(int64_t v) { return int32_t(v >> 8); }  // rounds down, as kUnit is 2^8

  int64_t x_ = 0;
  int64_t y_ = 0;
};
