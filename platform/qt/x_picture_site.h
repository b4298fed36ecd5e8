#pragma once
// Where a picture widget's frame goes in its X window (platform/x11/x_frame_presenter.h):
// the part of the picture that its ancestors leave visible and no sibling stacked above
// covers, in the window's device pixels, at any device pixel ratio.

#include "platform/x11/x_frame_presenter.h"

class PictureWidget;

class QtXPictureSite final : public XPictureSite {
 public:
  // picture outlives the site.
  explicit QtXPictureSite(PictureWidget& picture) : picture_(picture) {}
  // False when the picture is hidden, its window not exposed, a sibling covers part of it,
  // or the frame does not fill the picture's device pixels (strips for Qt to fill).
  bool Place(int32_t width, int32_t height, XPicturePlace& place) override;
  void ShownDirectly() override;

 private:
  PictureWidget& picture_;
};
