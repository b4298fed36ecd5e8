#include "viewer/pixel_surface.h"

#include <string>

#include "base/error.h"

void DIBCreate32(int32_t w, int32_t h, PixelSurface& surface, HDC dc) {
  // An existing surface goes first; a selected one stops the creation here.
  DIBDelete(surface);

  BitmapInfo info;
  info.bmiHeader.biSize = sizeof(BitmapInfoHeader);  // 40
  info.bmiHeader.biWidth = w;
  // Rows stored top-down. Negated in unsigned arithmetic: a height of INT32_MIN has no
  // positive counterpart and goes to the bitmap layer as it is, which refuses it.
  info.bmiHeader.biHeight = int32_t(0u - uint32_t(h));
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = 0;  // uncompressed RGB
  info.bmiHeader.biSizeImage = uint32_t(w) * uint32_t(h) * 4;

  void* bits = nullptr;
  surface.hDIB = CreateBitmapSection(dc, info, &bits);
  if (surface.hDIB == 0)
    RaiseError(1111, "DIBCreate32",
               "Cannot create DIB section. GetLastError = " +
                   std::to_string(int32_t(LastBitmapError())) + ".");

  ConstructAry(AryPtr(surface.Data), bits, 4, w, h);
  surface.w = w;
  surface.h = h;
}

void DIBDelete(PixelSurface& surface) {
  if (surface.hDIB == 0) return;
  if (surface.hObjectReplaced != 0)
    RaiseError(1111, "DIBDelete", "The object that was replaced by this DIB should be restored.");
  if (!DeleteBitmap(surface.hDIB))
    RaiseError(1111, "DIBDelete",
               "There is an object and it might be selected into a DC. Cannot delete it.");
  UnReferAry(AryPtr(surface.Data), false);
  surface.w = 0;
  surface.h = 0;
  surface.hDIB = 0;
}

void DIBSelect(PixelSurface& surface, HDC dc) {
  if (surface.hDIB == 0) RaiseError(1111, "DIBSelect", "DIB is empty.");
  surface.hObjectReplaced = SelectBitmap(dc, surface.hDIB);
}

void DIBRestoreReplaced(PixelSurface& surface, HDC dc) {
  if (surface.hObjectReplaced == 0)
    RaiseError(1111, "DIBRestoreReplaced", "There's no object to restore.");
  const GdiHandle taken = SelectBitmap(dc, surface.hObjectReplaced);
  if (taken != surface.hDIB) {
    // Not this dc: put back what it held.
    SelectBitmap(dc, taken);
    RaiseError(1111, "DIBRestoreReplaced", "Incorrect hDC. This DIB is not selected into it.");
  }
  surface.hObjectReplaced = 0;
}
