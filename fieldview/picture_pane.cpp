/*
 * Holds the picture widget, the image it paints and a message bar laid over its top, and turns the
 * widget's events into the callbacks the pane's owner sets. A resize or a change of screen leads
 * to FitSurface, which makes a new image when the size in device pixels differs and reports it;
 * Show hands the widget's frame to the session's presenter. Presses, moves and releases come
 * through the handlers given to the widget, while the wheel, double clicks and hovering are picked
 * out in the event filter.
 */
#include "fieldview/picture_pane.h"

#include <QEnterEvent>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWindow>

#include "platform/core/frame_presenter.h"
#include "platform/core/window_core.h"
#include "platform/qt/display_session.h"
#include "platform/qt/qt_widgets.h"

namespace {

constexpr int kWheelStep = 120;  // eighths of a degree per notch

}  // namespace

PicturePane::PicturePane(QWidget* parent, DisplaySession& session) : QWidget(parent) {
  picture_ = new PictureWidget(
      this, [this] { return image_.View(); }, Qt::black);
  presenter_ = &session.Present(*picture_);
  // The handlers look at the pane's callbacks when an event comes, not now, so the owner may set
  // them after construction; one left unset is skipped.
  picture_->SetMouseHandlers({
      [this](int32_t b, float x, float y) {
        if (MouseDown) MouseDown(b, x, y);
      },
      [this](int32_t b, float x, float y) {
        if (MouseMove) MouseMove(b, x, y);
      },
      [this](int32_t b, float x, float y) {
        if (MouseUp) MouseUp(b, x, y);
      },
  });
  picture_->installEventFilter(this);
  picture_->setMouseTracking(true);  // the pointer's place for the probe and new charges
  picture_->setFocusPolicy(Qt::StrongFocus);

  message_ = new QLabel(this);
  message_->setWordWrap(true);
  message_->setMargin(6);
  message_->setAutoFillBackground(true);
  QPalette palette = message_->palette();
  palette.setColor(QPalette::Window, QColor(0xf2, 0xd4, 0x8c));
  palette.setColor(QPalette::WindowText, Qt::black);
  message_->setPalette(palette);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_->hide();
}

PicturePane::~PicturePane() {
  picture_->SetPresenter(nullptr);
  presenter_ = nullptr;
  // Left to QWidget's destructor, this child would be deleted only after the pane's members,
  // image_ among them, are gone.
  delete picture_;  // the widget paints from the image: it goes first
  picture_ = nullptr;
}

QWidget& PicturePane::Picture() { return *picture_; }

void PicturePane::Show() { presenter_->Show(picture_->Frame()); }

void PicturePane::SetMessage(const QString& text) {
  message_->setText(text);
  message_->setVisible(!text.isEmpty());
  if (!text.isEmpty()) {
    // The width is fixed first, so that adjustSize finds the height the wrapped text needs at that
    // width; resizeEvent comes back here for the same reason.
    message_->setFixedWidth(width());
    message_->adjustSize();
    message_->move(0, 0);
    message_->raise();
  }
}

QString PicturePane::Message() const {
  return message_->isVisible() ? message_->text() : QString();
}

void PicturePane::resizeEvent(QResizeEvent*) {
  picture_->setGeometry(rect());
  if (message_->isVisible()) SetMessage(message_->text());
  FitSurface();
}

// The surface at the picture's size in device pixels.
void PicturePane::FitSurface() {
  const double ratio = picture_->devicePixelRatio();
  const int32_t w = DevicePixels(picture_->width(), ratio);
  const int32_t h = DevicePixels(picture_->height(), ratio);
  // An empty size keeps the last image, and an unchanged size keeps both the image and its count,
  // so nobody is told to draw again for nothing.
  if (w <= 0 || h <= 0 || (w == image_.w && h == image_.h)) return;
  image_ = MakeImageBuffer(w, h);
  ++images_made_;
  if (SurfaceChanged) SurfaceChanged();
}

bool PicturePane::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::Wheel: {
      // Fine wheels send parts of a notch, which add up here: three turns of 50 give 0, 0 and then
      // 1 step, with 30 left over. Division rounds toward zero, so turning back works alike.
      wheel_rest_ += static_cast<QWheelEvent*>(event)->angleDelta().y();
      const int steps = wheel_rest_ / kWheelStep;
      wheel_rest_ -= steps * kWheelStep;
      if (steps != 0 && Wheel) Wheel(steps);
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const double ratio = picture_->devicePixelRatio();
      if (mouse->button() == Qt::LeftButton && DoubleClick)
        DoubleClick(float(mouse->position().x() * ratio), float(mouse->position().y() * ratio));
      return false;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const double ratio = picture_->devicePixelRatio();
      if (Hover) Hover(float(mouse->position().x() * ratio), float(mouse->position().y() * ratio));
      return false;
    }
    case QEvent::Enter: {
      const auto* enter = static_cast<QEnterEvent*>(event);
      const double ratio = picture_->devicePixelRatio();
      if (Hover) Hover(float(enter->position().x() * ratio), float(enter->position().y() * ratio));
      return false;
    }
    case QEvent::Leave:
      if (HoverOut) HoverOut();
      return false;
    // A screen with another pixel ratio changes the size in device pixels while the widget's own
    // size, and so resizeEvent, may stay still.
    case QEvent::ScreenChangeInternal: FitSurface(); return false;
    default: return false;
  }
}
