#pragma once
// The Qt side of showing frames and moving the cursor straight through the X server
// (platform/x11/shm_presenter.h): the connection of the viewer's own, made where it reaches
// Qt's server, over which the pointer device (platform/x11/x_pointer.h) and the pictures'
// frame presenters (picture_presenter.h) work. Through Qt both allocate on every call (the
// repaint's regions, painter state, brushes; the cursor's list of screens); the presenter
// allocates nothing a frame.
//
// Only on Qt's xcb platform, where the presenter works (MIT-SHM, one screen laid out as the
// surface), and with a DISPLAY that names Qt's own server. At any device pixel ratio: the
// pictures' images are in device pixels, as the X window is.
// Anywhere else Make returns nothing and the window goes through Qt; so it does with
// FIELDLINES_NO_XCB_LINK set in the environment (to compare the two ways).
//
// Where the server has the Present extension the link also paces the ticks (frame_clock.h):
// frames are presented at the vertical blank, and the completions say when a tick is due.

#include <cstdint>
#include <memory>

class QWidget;
class ShmPresenter;

class XcbLink {
 public:
  // The link of the running QGuiApplication, or nothing where it cannot work.
  // use_present: frames and pacing through Present where the server has it.
  static std::unique_ptr<XcbLink> Make(bool use_present = true);
  ~XcbLink();
  XcbLink(const XcbLink&) = delete;
  XcbLink& operator=(const XcbLink&) = delete;

  // The presenter of the link's own connection, for the pointer device (platform/x11/
  // x_pointer.h) and the pictures' frame presenters (picture_presenter.h) made over it.
  ShmPresenter& Presenter() { return *presenter_; }

  // Without Present, a frame put while the cursor is being captured is held back until the
  // next cursor put has been answered or ShowHeld is called (the display session does before
  // the event loop waits, display_session.h).
  void ShowHeld();
  // Waits until the server has put the frames sent on the screen; a held one stays held.
  void WaitForServer();

  // Pacing by Present (platform/x11/shm_presenter.h): whether the server paces, the socket
  // to wake on, what has arrived taken in (never waits), whether a frame or a notification
  // is still to complete, whether the notification asked for is, the blanks counted since
  // the last call, and a notification at the window's next blank.
  bool Paced() const;
  int Fd() const;
  void ReadArrived();
  bool Waiting() const;
  bool BlankWaiting() const;
  int64_t TakeBlanks();
  void NotifyNextBlank(const QWidget& window);
  // Completions waited for and frames presented since the link was made, for tests.
  int64_t Completions() const;
  int64_t Presented() const;

  // Bytes of the shared segment, for tests: it grows with the largest picture put.
  uint64_t SegmentBytes() const;
  // Pictures taken by Put since the link was made (held ones included), for tests.
  int64_t Puts() const;

 private:
  explicit XcbLink(std::unique_ptr<ShmPresenter> presenter);
  std::unique_ptr<ShmPresenter> presenter_;
};
