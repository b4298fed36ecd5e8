/*
 * Tries each frame through the shared presenter first and hands it to the fallback where that
 * cannot take it.
 */
#include "platform/x11/x_frame_presenter.h"

#include "platform/x11/shm_presenter.h"

// This address is the owner key, so no frame may stay held under it.
XFramePresenter::~XFramePresenter() { presenter_.Forget(this); }

void XFramePresenter::Show(const Image& frame) {
  XPicturePlace place;
  if (frame.pixels != nullptr && site_.Place(frame.w, frame.h, place)) {
    if (presenter_.Put(this, place.Window, place.X, place.Y, place.Width, place.Height, frame,
                       place.FromX, place.FromY)) {
      site_.ShownDirectly();
      return;
    }
  }
  fallback_.Show(frame);
}

void XFramePresenter::Forget() { presenter_.Forget(this); }
