/*
 * Puts a frame straight into its X window when site and presenter accept it, otherwise hands it to
 * the fallback.
 */
#include "platform/x11/x_frame_presenter.h"

#include "platform/x11/shm_presenter.h"

XFramePresenter::~XFramePresenter() { presenter_.Forget(this); }

void XFramePresenter::Show(const FrameImage& frame) {
  XPicturePlace place;
  if (frame.Bits != nullptr && site_.Place(frame.Width, frame.Height, place)) {
    // Rows are packed: a width of 100 gives a stride of 400 bytes.
    const PixelRows rows{frame.Bits, size_t(frame.Width) * 4, frame.Height};
    if (presenter_.Put(this, place.Window, place.X, place.Y, place.Width, place.Height, rows,
                       place.FromX, place.FromY)) {
      site_.ShownDirectly();
      return;
    }
  }
  fallback_.Show(frame);
}

void XFramePresenter::Forget() { presenter_.Forget(this); }
