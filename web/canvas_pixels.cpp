/*
 * Converts surface pixels to canvas byte order, in blocks of four where WebAssembly SIMD is
 * available and singly otherwise.
 */
#include "web/canvas_pixels.h"

#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

void CopyToCanvasOrder(const RGBQUAD* from, uint8_t* to, size_t pixels) {
  const auto* in = reinterpret_cast<const uint8_t*>(from);
  size_t k = 0;
#if defined(__wasm_simd128__)
  // Four pixels at a time: blue and red change places, the fourth byte becomes 255.
  const v128_t opaque = wasm_i32x4_splat(int32_t(0xff000000u));
  for (; k + 4 <= pixels; k += 4) {
    const v128_t p = wasm_v128_load(in + 4 * k);
    const v128_t swapped =
        wasm_i8x16_shuffle(p, p, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    wasm_v128_store(to + 4 * k, wasm_v128_or(swapped, opaque));
  }
#endif
  // Finishes what the blocks left, or does everything without SIMD: of 10 pixels, the blocks take
  // 8 and this loop 2.
  for (; k < pixels; ++k) {
    to[4 * k + 0] = in[4 * k + 2];
    to[4 * k + 1] = in[4 * k + 1];
    to[4 * k + 2] = in[4 * k + 0];
    to[4 * k + 3] = 255;
  }
}
