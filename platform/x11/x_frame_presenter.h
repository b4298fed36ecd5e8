#pragma once
// A picture's frame presented over the viewer's own X connection (shm_presenter.h): copied
// into a MIT-SHM segment and presented at the vertical blank through Present, or put
// straight into the window without it. Which part of the picture the window shows is for
// the window's toolkit to say (XPictureSite); where the frame cannot go this way (hidden,
// covered, a frame that does not fill the picture, no segment) the fallback shows it.

#include <cstdint>

#include "platform/core/frame_presenter.h"

class ShmPresenter;

// Where a frame of the picture goes in its X window.
struct XPicturePlace {
  uint32_t Window = 0;
  int32_t X = 0, Y = 0;           // the visible part's top left in the window
  int32_t Width = 0, Height = 0;  // the visible part (empty: nothing of the picture shows)
  int32_t FromX = 0, FromY = 0;   // the visible part's top left in the frame
};

class XPictureSite {
 public:
  virtual ~XPictureSite() = default;
  // The place of a frame of width x height device pixels; false where the picture cannot
  // be shown straight into its window.
  virtual bool Place(int32_t width, int32_t height, XPicturePlace& place) = 0;
  // A frame went into the window behind the toolkit's back.
  virtual void ShownDirectly() = 0;
};

class XFramePresenter final : public FramePresenter {
 public:
  // All three outlive the presenter.
  XFramePresenter(ShmPresenter& presenter, XPictureSite& site, FramePresenter& fallback)
      : presenter_(presenter), site_(site), fallback_(fallback) {}
  ~XFramePresenter() override;

  void Show(const Image& frame) override;
  void Forget() override;

 private:
  ShmPresenter& presenter_;
  XPictureSite& site_;
  FramePresenter& fallback_;
};
