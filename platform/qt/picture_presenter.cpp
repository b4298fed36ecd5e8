/*
 * Picks how a picture's frames reach the screen: an X presenter with Qt's paint as its fallback
 * when there is a link, Qt's paint alone when there is none.
 */
#include "platform/qt/picture_presenter.h"

#include "platform/qt/paint_presenter.h"
#include "platform/qt/qt_widgets.h"
#include "platform/qt/x_picture_site.h"
#include "platform/qt/xcb_link.h"
#include "platform/x11/x_frame_presenter.h"

namespace {

// The X presenter with the site and the paint it falls back on.
class XcbPicturePresenter final : public FramePresenter {
 public:
  XcbPicturePresenter(PictureWidget& picture, XcbLink& link)
      : paint_(picture), site_(picture), x_(link.Presenter(), site_, paint_) {}
  void Show(const Image& frame) override { x_.Show(frame); }
  void Forget() override { x_.Forget(); }

 private:
  // x_ is constructed from paint_ and site_, so it must stay declared after them; it is then also
  // destroyed before them.
  PaintPresenter paint_;
  QtXPictureSite site_;
  XFramePresenter x_;
};

}  // namespace

std::unique_ptr<FramePresenter> MakePicturePresenter(PictureWidget& picture, XcbLink* link) {
  if (link != nullptr) return std::make_unique<XcbPicturePresenter>(picture, *link);
  return std::make_unique<PaintPresenter>(picture);
}
