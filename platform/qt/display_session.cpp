/*
 * Holds together the objects that carry frames, ticks and pointer input between one window and the
 * display. The constructor makes the links first, because the pointer choice, the clock and the
 * presenters made without Wayland are handed raw pointers to them. The clock comes later, through
 * MakeClock, so the callbacks set up before it look it up when they run.
 */
#include "platform/qt/display_session.h"

#include <QAbstractEventDispatcher>
#include <QString>

#include "platform/core/frame_presenter.h"
#include "platform/core/pointer_device.h"
#include "platform/qt/frame_clock.h"
#include "platform/qt/picture_presenter.h"
#include "platform/qt/pointer_choice.h"
#include "platform/qt/qt_widgets.h"
#include "platform/qt/wayland_link.h"
#include "platform/qt/wayland_presenter.h"
#include "platform/qt/xcb_link.h"
#include "platform/wayland/lock_notice.h"

DisplaySession::DisplaySession(const std::string& program, std::function<QWidget*()> picture,
                               std::function<QScreen*()> screen) {
  link_ = XcbLink::Make(!FrameClock::MillisecondAsked());
  wayland_ = WaylandLink::Make(program);
  ChosenPointer chosen =
      ChoosePointer(link_.get(), wayland_.get(), std::move(picture), std::move(screen), program);
  device_ = std::move(chosen.device);
  pointer_ = std::move(chosen.pointer);
  // instance() is null when this thread has no event dispatcher yet; the session then runs without
  // the hook.
  if (QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance())
    about_to_block_ =
        QObject::connect(events, &QAbstractEventDispatcher::aboutToBlock, &context_, [this] {
          if (link_) link_->ShowHeld();
          if (clock_) clock_->AboutToBlock();
        });
}

DisplaySession::~DisplaySession() { Close(); }

FramePresenter& DisplaySession::Present(PictureWidget& picture) {
  Shown shown;
  shown.picture = &picture;
  if (wayland_) {
    auto presenter = std::make_unique<WaylandPresenter>(picture, [this] {
      if (clock_) clock_->FrameShown();
    });
    // The raw pointer stays good after the move below and when shown_ grows, since only the
    // unique_ptr moves, not the presenter.
    if (hint_ == nullptr) hint_ = presenter.get();
    shown.presenter = std::move(presenter);
  } else {
    shown.presenter = MakePicturePresenter(picture, link_.get());
  }
  picture.SetPresenter(shown.presenter.get());
  shown_.push_back(std::move(shown));
  return *shown_.back().presenter;
}

FrameClock& DisplaySession::MakeClock(QWidget& window, std::function<void()> tick) {
  clock_ = std::make_unique<FrameClock>(window, link_.get(), wayland_.get(), std::move(tick));
  return *clock_;
}

void DisplaySession::UpdateHint() {
  if (!wayland_ || hint_ == nullptr) return;
  hint_->SetHint(wayland_->UpdateNotice() ? QString::fromStdString(HintText()) : QString());
}

// The clock, the presenters and the pointer work over the links: the links go last.
void DisplaySession::Close() {
  // Disconnecting an empty or already cut connection does nothing, and the resets below accept
  // null, so the destructor may call Close again after an explicit one.
  QObject::disconnect(about_to_block_);
  clock_.reset();
  hint_ = nullptr;
  for (Shown& shown : shown_) {
    // The QPointer reads null once its widget has been destroyed.
    if (shown.picture) shown.picture->SetPresenter(nullptr);
    shown.presenter.reset();
  }
  shown_.clear();
  pointer_.reset();
  device_.reset();
  wayland_.reset();
  link_.reset();
}
