#pragma once
// Bitmap sections and device contexts, Qt-free. A handle table of 32-bit top-down
// bitmaps whose pixel memory this layer allocates, and device contexts that each hold one
// selected bitmap (starting with a stock bitmap of their own: the picture's own image).
// The picture controls of the toolkit paint whatever bitmap their context holds.
//
// This header is the contract shared by the surface logic (raster/), the toolkit
// backends (platform/qt/, platform/testing/) and the tests.

#include <cstdint>

#include "raster/image.h"

using GdiHandle = uint32_t;  // 0 = no object
using HBITMAP = GdiHandle;
using HDC = GdiHandle;

// The header given at creation. Only 32-bit uncompressed top-down sections
// (biHeight < 0) are made; the layer refuses anything else with a last-error code.
struct BitmapInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // negative: rows stored top-down
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;  // 0: uncompressed RGB
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

struct BitmapInfo {
  BitmapInfoHeader bmiHeader;
  uint32_t bmiColors[1] = {0};  // one colour entry, blue, green, red, fourth byte
};

// Last-error codes of this layer.
enum : uint32_t {
  kErrorSuccess = 0,
  kErrorNotEnoughMemory = 8,
  kErrorInvalidParameter = 87,
  kErrorInvalidHandle = 6,
  kErrorBusy = 170,  // the object is selected into a device context
};

// Creates a w x h section from info; *bits receives the address of its w*h*4 bytes,
// rows top to bottom with no padding, zero-filled. Returns 0 and sets the last error on
// refusal (width or height of 0 or less, a byte count that overflows, no memory, a
// header this layer does not make).
HBITMAP CreateBitmapSection(HDC dc, const BitmapInfo& info, void** bits);
// The last-error code of the latest failed call of this layer.
uint32_t LastBitmapError();
// Deletes a bitmap; false (and the last error) when it is selected into a context or is
// not a live bitmap. Stock bitmaps of contexts cannot be deleted.
bool DeleteBitmap(HBITMAP bitmap);
// Makes bitmap the context's current one and returns the one it displaced (0 on error).
GdiHandle SelectBitmap(HDC dc, GdiHandle bitmap);

// A device context with a stock 1 x 1 black bitmap of its own selected.
HDC CreateDeviceContext();
// Deletes a context; the bitmap it holds (other than its stock one) stays alive.
bool DeleteDeviceContext(HDC dc);
// The bitmap a context currently holds (0 for an unknown context).
HBITMAP CurrentBitmap(HDC dc);

// The pixel memory of a live bitmap (stock bitmaps included); the empty image when unknown.
Image BitmapMemory(HBITMAP bitmap);

// Counts of live objects, for leak checks in tests.
int32_t LiveBitmapCount();  // sections only, not stock bitmaps
int32_t LiveDeviceContextCount();

// Fault injection for tests: while set, every creation is refused with this error code.
void SetBitmapCreationFault(uint32_t error_code);  // 0 clears the fault
