#pragma once
// The Qt side of showing frames and moving the cursor straight through the X server
// (platform/x11/shm_presenter.h): which pictures may be put into their window's pixels as
// Qt would show them, and the presenter that puts them. Through Qt both allocate on every
// call (the repaint's regions, painter state, brushes; the cursor's list of screens); the
// presenter allocates nothing a frame.
//
// Only on Qt's xcb platform, where the presenter works (MIT-SHM, one screen laid out as the
// surface), and with a DISPLAY that names Qt's own server. At any device pixel ratio: the
// pictures' images are in device pixels, as the X window is.
// Anywhere else Make returns nothing and the toolkit goes through Qt; so it does with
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

  // The cursor in screen pixels.
  void CursorPos(int32_t& x, int32_t& y);
  void SetCursorPos(int32_t x, int32_t y);
  // Moves the cursor by (dx, dy) from wherever it is now, travel since the last read kept.
  void MoveCursorBy(int32_t dx, int32_t dy);

  // Puts w x h device pixels (rows top to bottom, 4 bytes a pixel, no padding) into the
  // top-level window of picture, at the picture's place (its position in the window times
  // the device pixel ratio, rounded as DevicePixels does), over the part of the picture
  // that no sibling covers. Returns false when the picture cannot be shown this way (hidden,
  // not exposed, covered by a sibling, or an image that does not fill the picture's device
  // pixels); the caller then repaints through Qt.
  bool Put(QWidget& picture, const void* bits, int32_t w, int32_t h);

  // Without Present, a frame put while the cursor is being captured (SetCursorPos since the
  // frame before) is held back until the next SetCursorPos has been answered or ShowHeld is
  // called (the toolkit does before the event loop waits).
  void ShowHeld();
  // Waits until the server has put the frames sent on the screen; a held one stays held.
  void WaitForServer();
  // Drops a frame held for the picture, or waits for its presentation: Qt painted it itself
  // (with newer pixels), or it moved or changed its size.
  void Forget(const QWidget& picture);

  // Pacing by Present (platform/x11/shm_presenter.h): whether the server paces, the socket
  // to wake on, what has arrived taken in (never waits), whether the latest presentation or
  // notification is still to complete, and a notification at the window's next blank.
  bool Paced() const;
  int Fd() const;
  void ReadArrived();
  bool Waiting() const;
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
