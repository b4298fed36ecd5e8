#pragma once
// The 32-bit top-down pixel surface a viewer draws into, and the four operations that keep
// strict bookkeeping of what it displaced from a device context. Every misuse raises
// error 1111 with the operation's name as source.
//
// Calling order for one surface: DIBCreate32 then DIBSelect at start; DIBRestoreReplaced,
// DIBDelete, DIBCreate32, DIBSelect when the picture changes size; DIBRestoreReplaced (if
// selected) and DIBDelete at the end.

#include <cstdint>

#include "base/records.h"
#include "platform/core/bitmaps.h"
#include "raster/image.h"
#include "viewer/array_view.h"

// The pixel memory as a w x h array of pixels, Data(x, y), y = 0 the top row.
using PixelView = AryView<RGBQUAD>;

// One surface. All zero is the valid empty surface. A bitwise copy shares the bitmap
// and the mapping and owns neither; it is given up by zeroing it.
struct PixelSurface {
  HBITMAP hDIB = 0;               // the bitmap; 0 = no surface
  int32_t w = 0;                  // pixels
  int32_t h = 0;                  // pixels
  PixelView Data;                 // mapped over the bitmap's memory while hDIB != 0
  GdiHandle hObjectReplaced = 0;  // what the surface displaced in its dc; 0 = not selected
};

// Makes a new w x h bitmap for dc and maps Data over it, freeing an existing surface
// first. w and h go to the bitmap layer unchecked; a refusal raises
// "Cannot create DIB section. GetLastError = <code>." and leaves the surface empty.
void DIBCreate32(int32_t w, int32_t h, PixelSurface& surface, HDC dc);
// Frees the bitmap and unmaps Data; does nothing on an empty surface. Refuses a
// selected surface, and a bitmap the layer will not delete.
void DIBDelete(PixelSurface& surface);
// Selects the bitmap into dc and keeps what it displaced in hObjectReplaced.
void DIBSelect(PixelSurface& surface, HDC dc);
// Puts the displaced object back into dc. With a dc that does not hold the surface, dc is
// left as it was and the surface stays selected.
void DIBRestoreReplaced(PixelSurface& surface, HDC dc);

// The surface's pixels as an image; the empty image while Data is not mapped.
inline Image PixelImage(const PixelSurface& surface) {
  if (surface.Data.Descriptor == nullptr) return {};
  return PackedImage(surface.Data.Elements(), surface.Data.UBound(1) + 1,
                     surface.Data.UBound(2) + 1);
}
