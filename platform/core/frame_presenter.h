#pragma once
// How a picture's frame reaches the screen. One presenter per picture, of the kind chosen
// when the window is made: X Present and shared memory over the viewer's own connection
// (platform/x11/x_frame_presenter.h), or the toolkit's own paint (platform/qt/
// paint_presenter.h, which Wayland uses too); with no windowing library here, so that any
// window (the viewers' toolkit, the explorer) uses the same pieces.

#include "raster/image.h"

class FramePresenter {
 public:
  virtual ~FramePresenter() = default;
  // Shows the frame as the picture's (now, or at the display's next refresh).
  virtual void Show(const Image& frame) = 0;  // in device pixels
  // The toolkit painted the picture itself (with newer pixels), or the picture moved or
  // changed its size: a frame held back or on its way for it is dropped or waited for.
  virtual void Forget() = 0;
};
