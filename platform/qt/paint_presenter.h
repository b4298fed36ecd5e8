#pragma once
// The frame presenter of Qt's own paint: the picture repaints itself from its bitmap now
// (on Qt's Wayland platform, and on X wherever the direct way cannot show the picture).

#include "platform/core/frame_presenter.h"

class QWidget;

class PaintPresenter final : public FramePresenter {
 public:
  // picture outlives the presenter.
  explicit PaintPresenter(QWidget& picture) : picture_(picture) {}
  void Show(const Image& frame) override;
  void Forget() override {}  // nothing is held

 private:
  QWidget& picture_;
};
