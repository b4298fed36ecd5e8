#pragma once
// ctlBitmapDisplay: a display control that owns a pixel surface and shows it. Its one
// picture (ControlId::DisplayPic inside the control ControlId::Pic) always fills the
// control; whenever the picture changes size the control makes a surface of exactly that
// size and selects it into the picture's device context, so the surface is the picture's
// image. The surface is lent for drawing through GetDIB / RestoreDIB and freed by CleanUp
// when the control ends. The control reports no mouse events.

#include "platform/core/toolkit.h"
#include "viewer/pixel_surface.h"
#include "viewer/surface_lender.h"

class ctlBitmapDisplay final : public SurfaceLender {
 public:
  // The control is ControlId::Pic of the toolkit's window, its picture ControlId::DisplayPic.
  explicit ctlBitmapDisplay(Toolkit& toolkit) : toolkit_(toolkit) {}
  // The owner runs UserControl_Terminate when the program ends. A surface still held here
  // is released quietly (taken out of the picture, deleted, unmapped) through the bitmap
  // layer alone, so that the control never leaks its bitmap, whatever the toolkit's state.
  ~ctlBitmapDisplay() override;
  ctlBitmapDisplay(const ctlBitmapDisplay&) = delete;
  ctlBitmapDisplay& operator=(const ctlBitmapDisplay&) = delete;

  // Methods.
  void Refresh();  // repaints the picture from its image, the surface
  void GetDIB(PixelSurface& CurrentDIB) override;      // all five fields copied as they are
  void RestoreDIB(PixelSurface& CurrentDIB) override;  // all five fields zeroed
  void CleanUp();  // restore (if selected) and delete the surface

  // Events, delivered by the window's Control_Resize and Terminate.
  void UserControl_Resize();     // Control_Resize(ControlId::Pic)
  void Pic_Resize();             // Control_Resize(ControlId::DisplayPic)
  void UserControl_Terminate();  // runs CleanUp

  const PixelSurface& Surface() const { return surface_; }

 private:
  HDC PicDC();  // the picture's device context, remembered for the destructor

  Toolkit& toolkit_;
  PixelSurface surface_;  // owned; selected into DisplayPic's dc whenever shown
  HDC dc_ = 0;            // DisplayPic's dc as last asked for; 0 before that
};
