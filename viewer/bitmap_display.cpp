#include "viewer/bitmap_display.h"

#include <cmath>

namespace {

// A picture measure in single-precision pixels as a whole pixel count, halves to even.
int32_t WholePixels(float pixels) { return int32_t(std::lrint(pixels)); }

}  // namespace

ctlBitmapDisplay::~ctlBitmapDisplay() {
  if (surface_.hDIB == 0) return;
  // Only the bitmap layer is used here: the toolkit may already be gone.
  if (surface_.hObjectReplaced != 0 && CurrentBitmap(dc_) == surface_.hDIB)
    SelectBitmap(dc_, surface_.hObjectReplaced);
  DeleteBitmap(surface_.hDIB);
  UnReferAry(AryPtr(surface_.Data), false);
}

HDC ctlBitmapDisplay::PicDC() {
  dc_ = toolkit_.PictureDC(ControlId::DisplayPic);
  return dc_;
}

void ctlBitmapDisplay::Refresh() { toolkit_.Refresh(ControlId::DisplayPic); }

void ctlBitmapDisplay::GetDIB(PixelSurface& CurrentDIB) { CurrentDIB = surface_; }

void ctlBitmapDisplay::RestoreDIB(PixelSurface& CurrentDIB) { CurrentDIB = PixelSurface{}; }

void ctlBitmapDisplay::CleanUp() {
  if (surface_.hObjectReplaced != 0) DIBRestoreReplaced(surface_, PicDC());
  DIBDelete(surface_);
}

void ctlBitmapDisplay::UserControl_Resize() {
  // Take the surface out while the picture moves.
  const bool taken_out = surface_.hObjectReplaced != 0;
  if (taken_out) DIBRestoreReplaced(surface_, PicDC());

  // Fill the control with the picture; a new size runs Pic_Resize before the move returns.
  toolkit_.MoveControl(ControlId::DisplayPic, 0, 0,
                       WholePixels(toolkit_.ScaleWidth(ControlId::Pic)),
                       WholePixels(toolkit_.ScaleHeight(ControlId::Pic)));

  // The picture kept its size: the old surface goes back in.
  if (taken_out && surface_.hDIB != 0 && surface_.hObjectReplaced == 0)
    DIBSelect(surface_, PicDC());
}

void ctlBitmapDisplay::Pic_Resize() {
  DIBDelete(surface_);
  DIBCreate32(WholePixels(toolkit_.ScaleWidth(ControlId::DisplayPic)),
              WholePixels(toolkit_.ScaleHeight(ControlId::DisplayPic)), surface_, PicDC());
  DIBSelect(surface_, PicDC());
}

void ctlBitmapDisplay::UserControl_Terminate() { CleanUp(); }
