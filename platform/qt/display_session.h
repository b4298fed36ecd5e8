#pragma once
// What one window has of the display, made in one order and taken down in one order. The
// viewers' toolkit (qt_toolkit.h) and the explorer's window (fieldview) each hold one:
//
//   - the links, made with the session: the viewer's own X connection (xcb_link.h), where it
//     reaches Qt's server (not with FIELDLINES_NO_XCB_LINK; without Present with
//     FIELDLINES_TICK=1ms), or on Qt's Wayland platform the compositor's pointer lock,
//     relative motion and frame callbacks (wayland_link.h; FIELDLINES_NO_POINTER_LOCK). At
//     most one of them; on any other platform (offscreen, an X server the link cannot use)
//     neither, and everything goes through Qt;
//   - the pointer device, chosen with the session (pointer_choice.h): the Wayland link's,
//     the X link's, or Qt's cursor, with the travel pointer over the last two;
//   - the frame presenter of each picture (Present): Qt's paint through the Wayland
//     presenter on Wayland (each frame it shows is told to the clock), the X link's
//     presenter with Qt's paint behind it on X (picture_presenter.h), Qt's paint otherwise;
//   - the frame clock of the window (MakeClock, frame_clock.h), paced by the link;
//   - what runs each time the event loop is about to wait: the frame the X link holds back
//     is sent, and the clock takes in what the link read meanwhile;
//   - on Wayland, the pointer lock's hint over the first picture (UpdateHint).
//
// Close takes them down in this order: the hook before the event loop waits, the clock, the
// presenters (each taken off its picture while the picture is there), mouse-look's pointer
// and the device under it, the Wayland link, the X link. No presenter or pointer touches
// its widget when it goes, so the widgets, which are the window's, may go before Close or
// after it.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FrameClock;
class FramePresenter;
class PictureWidget;
class PointerDevice;
class QScreen;
class QWidget;
class WaylandLink;
class WaylandPresenter;
class XcbLink;

class DisplaySession {
 public:
  // program names the program in the lines the Wayland link and the travel pointer may
  // write. picture gives the widget a Wayland lock holds the pointer on, screen the monitor
  // that shows the window; they are asked only once the pointer is used. A QGuiApplication
  // must exist and outlive the session.
  DisplaySession(const std::string& program, std::function<QWidget*()> picture,
                 std::function<QScreen*()> screen);
  ~DisplaySession();  // Close
  DisplaySession(const DisplaySession&) = delete;
  DisplaySession& operator=(const DisplaySession&) = delete;

  // The links: null where there is none (and after Close).
  XcbLink* Link() const { return link_.get(); }
  WaylandLink* Wayland() const { return wayland_.get(); }
  // The pointer mouse-look reads (until Close).
  PointerDevice& Pointer() { return *pointer_; }

  // Makes the presenter of picture's frames and sets it on picture; the session keeps it
  // until Close. picture outlives the presenter or goes before Close.
  FramePresenter& Present(PictureWidget& picture);
  // Makes the clock of window (a top-level window, whose native window exists), stopped;
  // each tick due runs tick. Once per session.
  FrameClock& MakeClock(QWidget& window, std::function<void()> tick);
  FrameClock* Clock() const { return clock_.get(); }

  // On Wayland, once a tick and whenever the flight may have ended: the hint to click the
  // picture over the first picture presented while the compositor has not granted the lock
  // (platform/wayland/lock_notice.h). Nothing elsewhere, nor before a picture is presented.
  void UpdateHint();

  // Takes everything down in the order above; the session then has nothing.
  void Close();

 private:
  struct Shown {
    QPointer<PictureWidget> picture;
    std::unique_ptr<FramePresenter> presenter;
  };

  std::unique_ptr<XcbLink> link_;
  std::unique_ptr<WaylandLink> wayland_;
  std::unique_ptr<PointerDevice> device_;   // X's or Qt's cursor; none on Wayland
  std::unique_ptr<PointerDevice> pointer_;  // mouse-look's: over device_, or Wayland's
  std::vector<Shown> shown_;                // the pictures' presenters, in the order made
  WaylandPresenter* hint_ = nullptr;        // the first picture's presenter, on Wayland
  std::unique_ptr<FrameClock> clock_;
  QObject context_;  // the receiver of the hook before the event loop waits
  QMetaObject::Connection about_to_block_;
};
