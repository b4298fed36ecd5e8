#pragma once
// When the viewer's tick is due: once per refresh of the monitor that shows the window.
//
//   - On X with the direct link (xcb_link.h) and a server with the Present extension, a tick
//     follows each vertical blank of the window's monitor: a notification asked for at the
//     next blank, asked anew as each one comes, before its tick runs. Exactly one is
//     outstanding; the clock wakes on the link's socket. A tick's frame is presented once the
//     frame before it has been shown (shm_presenter.h), so a display slower than its refresh
//     shows fewer frames but ticks as often. A notification that comes late (a busy server)
//     counts the blanks it let pass, and the clock ticks once for each, up to 3.
//   - On Qt's Wayland platform (wayland_link.h) with a compositor that gives frame callbacks,
//     a tick that showed a new frame asks for the next frame callback, and the tick after it
//     follows that callback: one tick per frame the compositor makes while the picture
//     changes. A tick that showed nothing new asks the compositor for nothing (a frame
//     callback would make it paint the output again): the ticks then come from the refresh
//     timer below, until one shows a new frame.
//   - Otherwise (no link, no Present, FIELDLINES_NO_XCB_LINK, other platforms), a timer at
//     the monitor's refresh rate (QScreen::refreshRate; 60 Hz where it reports 0 or
//     nonsense) on the kernel's steady clock: a tick at every multiple of the period from
//     the start, so that 60 Hz gives 60 ticks a second, and none made up when a tick took
//     longer than a period.
//   - With FIELDLINES_TICK=1ms in the environment, a precise Qt timer of 1 ms, as the
//     viewers once ticked, for comparison (the link then uses no Present either).
//
// Each tick due runs the tick function, which the window core refuses while a handler, a
// dialog or a message box runs; the clock goes on at its pace meanwhile.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;
class QWidget;
class WaylandLink;
class XcbLink;

class FrameClock {
 public:
  enum class Pace {
    kDisplay,        // Present's completions
    kSurfaceFrames,  // the Wayland compositor's frame callbacks
    kRefreshTimer,   // a timer at the monitor's refresh rate
    kMillisecond,    // FIELDLINES_TICK=1ms
  };
  // Whether the environment asks for the 1 ms timer (FIELDLINES_TICK=1ms).
  static bool MillisecondAsked();
  // The rate the timer runs at for a monitor that reports `reported` Hz.
  static double UsableRate(double reported);

  // window is the top-level window whose monitor sets the pace; link and wayland may be null
  // (at most one is not); all outlive the clock. Stopped until Start.
  FrameClock(QWidget& window, XcbLink* link, WaylandLink* wayland, std::function<void()> tick);
  ~FrameClock();
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  void Start();
  void Stop();
  bool Running() const { return running_; }
  Pace Mode() const { return pace_; }
  // Ticks due since the clock was made (the tick function ran for each), for tests.
  int64_t Due() const { return due_; }
  // Of those, the ticks beyond one per notification: those of blanks a late notification
  // let pass, for tests.
  int64_t CaughtUp() const { return caught_up_; }
  // The refresh timer's period for the window's monitor now.
  std::chrono::nanoseconds Period() const;

  // Runs a tick as when one falls due, with what follows it (the next blank asked for
  // when the tick presented nothing, the next frame callback); benchmarks call it on a
  // stopped clock too.
  void Fire();
  // The event loop is about to wait: the link may have read a completion meanwhile (while a
  // handler asked the server something), which no wake-up of its socket then reports.
  void AboutToBlock();
  // The tick that runs showed a new frame (on Wayland, a commit the compositor paints).
  void FrameShown() { shown_ = true; }
  // Ticks on the refresh timer for want of a new frame (for tests).
  bool Resting() const { return timer_armed_; }

 private:
  void Check();
  void ArmTimer();
  void OnTimer();
  void UseTimer();
  void DisarmTimer();

  QObject context_;  // the receiver of the clock's connections
  QWidget& window_;
  XcbLink* link_;
  WaylandLink* wayland_;
  std::function<void()> tick_;
  Pace pace_;
  bool running_ = false;
  bool firing_ = false;
  bool shown_ = false;        // a new frame since the tick before
  bool timer_armed_ = false;  // the refresh timer ticks
  int64_t due_ = 0;
  int64_t caught_up_ = 0;

  std::unique_ptr<QSocketNotifier> link_notifier_;
  std::unique_ptr<QSocketNotifier> frames_notifier_;
  int timer_fd_ = -1;
  std::unique_ptr<QSocketNotifier> timer_notifier_;
  std::chrono::nanoseconds armed_period_{0};
  QTimer millisecond_;
};
