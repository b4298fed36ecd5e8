#pragma once
// The Qt side of the compositor's pointer lock, relative motion and frame callbacks
// (platform/wayland/), on Qt's Wayland platform.
//
// A Wayland client cannot read or move the pointer the way the viewers' capture does: Qt
// reports the pointer's last place and refuses to move it (with a line in the log each time).
// So on that platform the cursor the window core reads and puts is the link's: it is where
// it was put plus the relative motion the compositor reports, and while captured the
// compositor holds the pointer on the picture (locked, not drawn), so that no motion is
// lost at an edge of the screen. Only motion while the compositor holds the pointer moves the
// cursor. Where the compositor lacks a protocol or a seat, the cursor moves only by the puts,
// so the camera does not turn, and one line on standard error says what is missing; so it
// does with FIELDLINES_NO_POINTER_LOCK set in the environment (to try that case). A lock
// asked for and not granted is asked for again at each click in the picture, and while it
// is not granted the picture shows a hint to click it (lock_notice.h).
//
// Frames: a frame callback once per refresh of the output that shows the window
// (platform/wayland/surface_frames.h), which paces the tick.

#include <cstdint>
#include <memory>
#include <string>

#include <QRect>

#include "platform/wayland/lock_notice.h"

class PointerLock;
class QObject;
class QWidget;
class SurfaceFrames;
class WaylandQueue;

class WaylandLink {
 public:
  // The link of the running QGuiApplication on Qt's Wayland platform, nothing on any other.
  // program names the program in the line it may write.
  static std::unique_ptr<WaylandLink> Make(const std::string& program);
  ~WaylandLink();
  WaylandLink(const WaylandLink&) = delete;
  WaylandLink& operator=(const WaylandLink&) = delete;

  // The cursor in device pixels about the screen's top left.
  void CursorPos(int32_t& x, int32_t& y);
  void SetCursorPos(int32_t x, int32_t y);
  void MoveCursorBy(int32_t dx, int32_t dy);

  // While captured the compositor holds the pointer on picture (a widget of a shown
  // window), and again after the picture moved or changed its size, and draws no cursor;
  // otherwise the pointer is the user's, with Qt's cursor.
  void Capture(QWidget* picture, bool captured);
  // The compositor holds the pointer now (for tests).
  bool Locked() const;
  // Says what the lock lacks (lock_notice.h), once a tick: true while the hint to click the
  // picture is to be shown over it.
  bool UpdateNotice();

  // Frame callbacks of the surface of window (a shown top-level window), the frame clock's
  // source on this platform (frame_clock.h). False where the compositor cannot give them.
  bool HasFrames() const;
  // Asks for the next frame of window's surface as it is now; asked again when the window
  // is exposed (Qt may have made its surface anew), until StopFrames. One request is
  // answered once, while the window is shown.
  void RequestFrame(QWidget* window);
  void StopFrames();
  // Readable while a frame asked for is done and not yet taken; TakeFrame takes it.
  int FramesFd() const;
  bool TakeFrame();

 private:
  WaylandLink();
  void Relock();
  void AskAgain();
  void FollowWindow();

  std::unique_ptr<WaylandQueue> queue_;
  std::unique_ptr<PointerLock> lock_;
  std::unique_ptr<SurfaceFrames> frames_;
  std::unique_ptr<QObject> watcher_;  // the picture's moves and the window's exposures
  QWidget* picture_ = nullptr;
  QRect region_;  // the picture in the window's surface, as the lock holds it
  QWidget* window_ = nullptr;
  bool captured_ = false;
  bool frames_wanted_ = false;
  std::string program_;
  bool mouse_look_ = false;  // the compositor has all that mouse-look needs
  LockNotice notice_;
};
