#pragma once
// The surface's pixels (blue, green, red, fourth byte) in the order of a canvas's image
// data: red, green, blue and an opaque alpha.

#include <cstddef>
#include <cstdint>

#include "base/records.h"

void CopyToCanvasOrder(const RGBQUAD* from, uint8_t* to, size_t pixels);
