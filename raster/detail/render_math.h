#pragma once
// Arithmetic of the renderer's inner loops, inlined. Each routine gives exactly the bits of
// the plain form it stands for (ProjectPoint, std::nearbyint, std::floor, std::ceil) on
// the values the renderer feeds it; the renderer tests compare both.

#include <emmintrin.h>

#include <cstdint>

#include "geometry/camera.h"

// A pixel as one 32-bit word: blue in bits 0-7, green 8-15, red 16-23, fourth byte 24-31.
// may_alias: the word is read and written over RGBQUAD memory.
using PixelWord = uint32_t __attribute__((may_alias));

inline constexpr double kRoundShift = 6755399441055744.0;  // 1.5 x 2^52

// Nearest integer, halves to even, in the default rounding mode: adding 1.5 x 2^52 leaves
// no fraction bits, and subtracting it again is exact. Equal to std::nearbyint for
// |v| < 2^51, except that a negative result that rounds to zero gives +0 rather than -0.
// Beyond 2^51 the result differs from v by less than |v| x 2^-50, so it lies as far
// outside any view as v does; infinities and NaN pass through.
inline double RoundHalfEven(double v) { return (v + kRoundShift) - kRoundShift; }

// int32_t(std::nearbyint(v)) for |v| < 2^31 in one instruction, which rounds in the
// current rounding mode as std::nearbyint does. For the colour bytes of a pixel.
inline int32_t RoundToInt(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }

// std::floor and std::ceil for |v| < 2^51; beyond it as close to v as RoundHalfEven.
// Without branches: the correction by 1 is a mask of the comparison.
inline double FloorFast(double v) {
  const __m128d x = _mm_set_sd(v), shift = _mm_set_sd(kRoundShift);
  const __m128d t = _mm_sub_sd(_mm_add_sd(x, shift), shift);
  const __m128d above = _mm_and_pd(_mm_cmpgt_sd(t, x), _mm_set_sd(1.0));  // 1 where t > v
  return _mm_cvtsd_f64(_mm_sub_sd(t, above));
}
inline double CeilFast(double v) {
  const __m128d x = _mm_set_sd(v), shift = _mm_set_sd(kRoundShift);
  const __m128d t = _mm_sub_sd(_mm_add_sd(x, shift), shift);
  const __m128d below = _mm_and_pd(_mm_cmplt_sd(t, x), _mm_set_sd(1.0));  // 1 where t < v
  return _mm_cvtsd_f64(_mm_add_sd(t, below));
}

// FloorFast and CeilFast in both lanes.
inline __m128d FloorFast2(__m128d x) {
  const __m128d shift = _mm_set1_pd(kRoundShift);
  const __m128d t = _mm_sub_pd(_mm_add_pd(x, shift), shift);
  return _mm_sub_pd(t, _mm_and_pd(_mm_cmpgt_pd(t, x), _mm_set1_pd(1.0)));
}
inline __m128d CeilFast2(__m128d x) {
  const __m128d shift = _mm_set1_pd(kRoundShift);
  const __m128d t = _mm_sub_pd(_mm_add_pd(x, shift), shift);
  return _mm_add_pd(t, _mm_and_pd(_mm_cmplt_pd(t, x), _mm_set1_pd(1.0)));
}

// std::max and std::min for numbers that are not NaN, without branches.
inline double MaxFast(double a, double b) {
  return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b)));
}
inline double MinFast(double a, double b) {
  return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(a), _mm_set_sd(b)));
}

// ProjectPoint of the four-field record without DistSq, which the disc renderer does not
// read: the same operations in the same order.
inline bool ProjectDisc(const ViewCamera& cam, const Vector3& p, double& ScreenX, double& ScreenY,
                        double& Depth) {
  const double vx = p.x - cam.Position.x, vy = p.y - cam.Position.y, vz = p.z - cam.Position.z;
  Depth = vx * cam.DepthAxis.x + vy * cam.DepthAxis.y + vz * cam.DepthAxis.z;
  if (!(Depth >= 0.001)) return false;  // also false for a Depth that is not a number
  ScreenX = (vx * cam.ScreenRight.x + vy * cam.ScreenRight.y + vz * cam.ScreenRight.z) / Depth;
  ScreenY = (vx * cam.ScreenUp.x + vy * cam.ScreenUp.y + vz * cam.ScreenUp.z) / Depth;
  return true;
}

// ProjectPoint of the three-field record: the same operations in the same order.
inline bool ProjectPixel(const ViewCamera& cam, const Vector3& p, ProjectedPoint3& out) {
  const double vx = p.x - cam.Position.x, vy = p.y - cam.Position.y, vz = p.z - cam.Position.z;
  const double depth = vx * cam.DepthAxis.x + vy * cam.DepthAxis.y + vz * cam.DepthAxis.z;
  if (!(depth >= 0.001)) return false;
  out.DistSq = vx * vx + vy * vy + vz * vz;
  out.ScreenX = (vx * cam.ScreenRight.x + vy * cam.ScreenRight.y + vz * cam.ScreenRight.z) / depth;
  out.ScreenY = (vx * cam.ScreenUp.x + vy * cam.ScreenUp.y + vz * cam.ScreenUp.z) / depth;
  return true;
}
