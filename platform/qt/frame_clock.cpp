#include "platform/qt/frame_clock.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/qt/wayland_link.h"
#include "platform/qt/xcb_link.h"

namespace {

constexpr double kDefaultRate = 60;
constexpr double kLeastRate = 20, kGreatestRate = 1000;  // beyond these a report is nonsense
constexpr int64_t kCatchUp = 3;  // ticks at most for the blanks of one late notification

}  // namespace

// The one switch of the tick's pace, read when a window is made.
bool FrameClock::MillisecondAsked() { return qgetenv("FIELDLINES_TICK") == "1ms"; }

double FrameClock::UsableRate(double reported) {
  return reported >= kLeastRate && reported <= kGreatestRate ? reported : kDefaultRate;
}

FrameClock::FrameClock(QWidget& window, XcbLink* link, WaylandLink* wayland,
                       std::function<void()> tick)
    : window_(window), link_(link), wayland_(wayland), tick_(std::move(tick)) {
  if (MillisecondAsked()) {
    pace_ = Pace::kMillisecond;
  } else if (link_ != nullptr && link_->Paced()) {
    pace_ = Pace::kDisplay;
  } else if (wayland_ != nullptr && wayland_->HasFrames()) {
    pace_ = Pace::kSurfaceFrames;
  } else {
    pace_ = Pace::kRefreshTimer;
  }
  millisecond_.setTimerType(Qt::PreciseTimer);
  millisecond_.setInterval(1);
  QObject::connect(&millisecond_, &QTimer::timeout, &context_, [this] { Fire(); });

  if (pace_ == Pace::kDisplay) {
    link_notifier_ = std::make_unique<QSocketNotifier>(link_->Fd(), QSocketNotifier::Read);
    link_notifier_->setEnabled(false);
    QObject::connect(link_notifier_.get(), &QSocketNotifier::activated, &context_, [this] {
      link_->ReadArrived();
      Check();
    });
    // A notification asked for while the window was not shown may wait for the slow blank
    // the server gives windows on no monitor: once it shows, the next blank is asked anew.
    if (QWindow* handle = window_.windowHandle())
      QObject::connect(handle, &QWindow::visibleChanged, &context_, [this](bool visible) {
        if (visible && running_ && pace_ == Pace::kDisplay && !firing_ && link_->BlankWaiting())
          link_->NotifyNextBlank(window_);
      });
  }
  if (pace_ == Pace::kSurfaceFrames) {
    frames_notifier_ =
        std::make_unique<QSocketNotifier>(wayland_->FramesFd(), QSocketNotifier::Read);
    frames_notifier_->setEnabled(false);
    QObject::connect(frames_notifier_.get(), &QSocketNotifier::activated, &context_, [this] {
      if (wayland_->TakeFrame() && running_ && !firing_) Fire();
    });
  }
  timer_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer_fd_ >= 0) {
    timer_notifier_ = std::make_unique<QSocketNotifier>(timer_fd_, QSocketNotifier::Read);
    timer_notifier_->setEnabled(false);
    QObject::connect(timer_notifier_.get(), &QSocketNotifier::activated, &context_,
                     [this] { OnTimer(); });
  }
}

FrameClock::~FrameClock() {
  Stop();
  timer_notifier_.reset();
  if (timer_fd_ >= 0) close(timer_fd_);
}

std::chrono::nanoseconds FrameClock::Period() const {
  QScreen* screen = window_.screen();
  const double rate = UsableRate(screen != nullptr ? screen->refreshRate() : 0);
  return std::chrono::nanoseconds(std::llrint(1e9 / rate));
}

void FrameClock::Start() {
  if (running_) return;
  running_ = true;
  switch (pace_) {
    case Pace::kDisplay:
      link_notifier_->setEnabled(true);
      link_->ReadArrived();
      link_->TakeBlanks();  // blanks while stopped are no ticks
      if (!link_->Paced()) {
        UseTimer();
      } else if (!link_->BlankWaiting()) {
        link_->NotifyNextBlank(window_);
      }
      break;
    case Pace::kSurfaceFrames:
      wayland_->TakeFrame();  // one that came while stopped is no tick
      frames_notifier_->setEnabled(true);
      ArmTimer();  // at rest until a tick shows a new frame
      break;
    case Pace::kRefreshTimer: ArmTimer(); break;
    case Pace::kMillisecond: millisecond_.start(); break;
  }
}

// An outstanding request of the link, or frame asked of the compositor, stays: its completion
// finds the clock stopped, or started again and waiting for it. The link's socket is still
// watched once the clock has started: a frame shown while it is stopped (a drag while the
// flight is paused) waits for the one before it to be shown, which the link reads there.
void FrameClock::Stop() {
  running_ = false;
  millisecond_.stop();
  if (frames_notifier_) {
    frames_notifier_->setEnabled(false);
    wayland_->StopFrames();
  }
  DisarmTimer();
}

void FrameClock::DisarmTimer() {
  timer_armed_ = false;
  if (pace_ != Pace::kMillisecond) millisecond_.stop();
  if (timer_fd_ >= 0) {
    const itimerspec none{};
    timerfd_settime(timer_fd_, 0, &none, nullptr);
    timer_notifier_->setEnabled(false);
  }
}

void FrameClock::Fire() {
  if (firing_) return;  // a tick's own message box turns the event loop
  firing_ = true;
  ++due_;
  tick_();
  firing_ = false;
  if (pace_ == Pace::kSurfaceFrames && running_) {
    if (shown_) {  // the compositor paints it: its next frame paces the next tick
      DisarmTimer();
      wayland_->RequestFrame(&window_);
    } else if (!timer_armed_) {
      ArmTimer();
    }
  }
  shown_ = false;
  if (pace_ != Pace::kDisplay || !running_) return;
  link_->ReadArrived();
  if (!link_->Paced()) UseTimer();
}

void FrameClock::AboutToBlock() {
  if (pace_ != Pace::kDisplay || firing_) return;  // stopped too: a frame may wait (Stop)
  link_->ReadArrived();
  Check();
}

// What the link took in: the tick is due at the blank notified, and the next blank is asked
// for before it runs, whether the frame before has been shown or not.
void FrameClock::Check() {
  if (pace_ != Pace::kDisplay || !running_ || firing_) return;
  if (!link_->Paced()) {
    UseTimer();
  } else if (!link_->BlankWaiting()) {
    // A tick for each blank the server counted since the last, a few at most (after a stall
    // the flight does not leap).
    const int64_t blanks = std::clamp<int64_t>(link_->TakeBlanks(), 1, kCatchUp);
    caught_up_ += blanks - 1;
    link_->NotifyNextBlank(window_);
    for (int64_t i = 0; i < blanks && running_; ++i) Fire();
  }
}

// Present failed (a request refused, the connection lost): the timer from now on.
void FrameClock::UseTimer() {
  pace_ = Pace::kRefreshTimer;
  link_notifier_->setEnabled(false);
  if (running_) ArmTimer();
}

// Expirations every period from now on, counted by the kernel on its monotonic clock.
void FrameClock::ArmTimer() {
  timer_armed_ = true;
  armed_period_ = Period();
  if (timer_fd_ < 0) {  // no kernel timer: Qt's, to the nearest millisecond
    millisecond_.setInterval(int(std::lrint(double(armed_period_.count()) / 1e6)));
    millisecond_.start();
    return;
  }
  itimerspec every{};
  every.it_interval.tv_sec = time_t(armed_period_.count() / 1000000000);
  every.it_interval.tv_nsec = long(armed_period_.count() % 1000000000);
  every.it_value = every.it_interval;
  timerfd_settime(timer_fd_, 0, &every, nullptr);
  timer_notifier_->setEnabled(true);
}

// One tick however many periods went by since the last (a long tick or a busy loop).
void FrameClock::OnTimer() {
  uint64_t expirations = 0;
  if (read(timer_fd_, &expirations, sizeof expirations) != ssize_t(sizeof expirations)) return;
  if (!running_) return;
  if (Period() != armed_period_) ArmTimer();  // the window went to another monitor
  Fire();
}
