#pragma once
// The frame presenter of Qt's Wayland platform: Qt's paint, which commits the window's
// surface. Each frame it shows is said (shown): the frame clock asks the compositor for its
// next frame callback only after a commit, so that at rest the viewer asks the compositor
// for nothing (frame_clock.h). Over the picture it can show a hint (the pointer lock's,
// platform/wayland/lock_notice.h), drawn on the screen and not into the picture's frame.

#include <QString>
#include <functional>

#include "platform/core/frame_presenter.h"

class PictureWidget;

class WaylandPresenter final : public FramePresenter {
 public:
  // picture outlives the presenter.
  WaylandPresenter(PictureWidget& picture, std::function<void()> shown)
      : picture_(picture), shown_(std::move(shown)) {}
  void Show(const Image& frame) override;
  void Forget() override {}  // nothing is held
  // The hint over the picture (empty: none); a change shows a new frame.
  void SetHint(const QString& hint);

 private:
  PictureWidget& picture_;
  std::function<void()> shown_;
};
