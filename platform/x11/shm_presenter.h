#pragma once
// Pictures and the cursor straight through the X server, for the two things a tick does on
// every frame: move and read the cursor, and put the picture into a window. libxcb takes
// every reply from the heap; the presenter's own connection (x_wire.h) allocates nothing a
// frame, and the pixels are copied once, into a segment of memory shared with the server.
//
// Only with the MIT-SHM extension, one screen, and that screen stored as the pixel surface
// is: 24-bit TrueColor, 4 bytes a pixel blue, green, red, fourth byte. Which pictures may
// be shown this way (visible, unscaled, uncovered) is for the caller to decide.
//
// Where the server has the Present extension (and the caller wants it), the presenter also
// paces the caller's ticks: a frame goes into one of two pixmaps over the segment and is
// presented at the next vertical blank (no tearing), and a notification at every blank
// (NotifyNextBlank) says that the next tick is due, whether the frame before has reached the
// screen or not. A frame is presented once the one before it has been shown: until then it
// waits in the other pixmap, and a newer frame takes its place there. Without Present a
// frame is put straight into the window (ShmPutImage), and one put after a cursor capture is
// held back (see Put).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "raster/image.h"

class XWire;

class ShmPresenter {
 public:
  // A presenter on the display named by DISPLAY, or nothing where it cannot work.
  // same_server is asked before anything is made on the server: whether this connection
  // reaches the caller's own server (XWire::HasAtom tells).
  // use_present: frames and pacing through Present where the server has it.
  static std::unique_ptr<ShmPresenter> Connect(const std::function<bool(XWire&)>& same_server,
                                               bool use_present);
  ~ShmPresenter();
  ShmPresenter(const ShmPresenter&) = delete;
  ShmPresenter& operator=(const ShmPresenter&) = delete;

  // The cursor in screen pixels; it stays as it is when the server does not answer.
  void CursorPos(int32_t& x, int32_t& y);
  void SetCursorPos(int32_t x, int32_t y);
  // Moves the cursor by (dx, dy) from wherever it is now (a warp relative to the pointer), so
  // that travel since the last read is kept.
  void MoveCursorBy(int32_t dx, int32_t dy);
  // Whether the server is a remote desktop's, whose pointer a put does not hold (XWire).
  bool RemoteDesktop() const;

  // Puts the w x h pixels at (from_x, from_y) of `from` into the X window at (x, y). owner
  // is the caller's name for the picture (see Forget). An empty rectangle shows nothing and
  // drops the owner's held frame. Returns false where the frame cannot go this way: a
  // broken connection, a side beyond 65535, a rectangle not within the source, a window not
  // 24 bits deep, or no segment.
  bool Put(const void* owner, uint32_t window, int32_t x, int32_t y, int32_t w, int32_t h,
           const Image& from, int32_t from_x, int32_t from_y);

  // Without Present, a frame put while the cursor is being captured (SetCursorPos since the
  // frame before) is held back until the next SetCursorPos has been answered or ShowHeld is
  // called (before the caller's event loop waits). With Present nothing is held.
  void ShowHeld();
  // Waits until the server has put the frames sent into their windows; a held one stays held.
  void WaitForServer();
  // Drops a frame held for the owner, or waits until its presentation has been carried out:
  // the caller has painted the picture itself, or it moved or changed its size.
  void Forget(const void* owner);

  // Pacing by Present: true while the server has it and none of its requests failed.
  bool Paced() const;
  // The connection's socket: readable when the server has sent something (then ReadArrived).
  int Fd() const;
  // Takes in what the server has sent, without waiting: completions and pixmaps let go of.
  void ReadArrived();
  // True while a frame waits to be presented or shown, or a notification asked for has not
  // come.
  bool Waiting() const { return blank_.Waiting || frame_.Waiting || queued_; }
  // True while the notification asked for has not come.
  bool BlankWaiting() const { return blank_.Waiting; }
  // The blanks the server counted from one notification to the next since the last call,
  // one a notification where it tells no counter (a display that notified late counts the
  // blanks it let pass).
  int64_t TakeBlanks();
  // Asks for a notification at the next vertical blank of the window's monitor (one asked
  // before and not yet come no longer counts).
  void NotifyNextBlank(uint32_t window);
  // Completions of the frames presented and the notifications asked for, and frames
  // presented, since the presenter was made, for tests.
  int64_t Completions() const { return completions_; }
  int64_t Presented() const { return presented_; }

  // Bytes of the shared segment, for tests: it grows with the largest source put.
  uint64_t SegmentBytes() const { return bytes_; }
  // Frames taken by Put since the presenter was made (held ones included), for tests.
  int64_t Puts() const { return puts_; }

 private:
  // A frame copied into the segment, to be put at (X, Y) of Window.
  struct Frame {
    const void* Owner = nullptr;
    uint32_t Window = 0;
    uint16_t W = 0, H = 0;
    int16_t X = 0, Y = 0;
  };

  // A pixmap over a part of the segment, for Present.
  struct Buffer {
    uint32_t Pixmap = 0;  // its id, kept for the pixmaps made again at other sizes
    bool Made = false;
    uint16_t W = 0, H = 0;
    uint64_t Offset = 0;
    bool Busy = false;  // presented, and the server has not let go of it yet
    uint32_t Serial = 0;
    const void* Owner = nullptr;
  };

  explicit ShmPresenter(std::unique_ptr<XWire> wire);
  bool PresentFrames() const { return present_frames_ && Paced(); }
  // A request whose completion is waited for: its serial and sequence number.
  struct Awaited {
    bool Waiting = false;
    uint32_t Serial = 0;
    uint64_t Seq = 0;
  };

  void Present(const Frame& f, const Image& from, int32_t from_x, int32_t from_y);
  void PresentQueued();
  Buffer* FreeBuffer(uint16_t w, uint16_t h);
  void AwaitIdle(Buffer& b);
  void TakeEvents();
  void Select(uint32_t window);
  void Await(Awaited& request, uint32_t serial);
  void CopyIn(uint64_t offset, const Frame& f, const Image& from, int32_t from_x, int32_t from_y);
  // Half of a segment for two frames of source bytes each: the second starts on a page.
  static uint64_t HalfOf(uint64_t source) { return (source + 4095) / 4096 * 4096; }
  void Send(const Frame& f);
  void SendHeld();
  void ReleaseSegment();
  bool Reserve(uint64_t bytes);
  bool DepthOk(uint32_t window);

  std::unique_ptr<XWire> wire_;
  uint32_t root_ = 0;
  uint32_t gc_ = 0;
  bool broken_ = false;  // no segment could be made or shared with the server

  // The shared segment the pixels go through, grown to the largest source put.
  uint32_t segment_ = 0;
  int shm_id_ = -1;
  uint8_t* memory_ = nullptr;
  uint64_t bytes_ = 0;

  // The round trip after the latest put: once it is answered, the server has read the
  // segment and it may be written again.
  bool pending_ = false;
  uint64_t pending_mark_ = 0;

  // A frame whose put waits for the tick's cursor read (see Put).
  Frame held_;
  bool holding_ = false;
  bool cursor_set_since_put_ = false;

  // The depth of the latest window put into.
  uint32_t checked_window_ = 0;
  bool window_ok_ = false;

  int64_t puts_ = 0;

  // Present.
  bool present_ = false;         // asked for, and the server has it
  bool present_frames_ = false;  // and makes pixmaps over a shared segment
  bool present_failed_ = false;  // a request waited for was refused
  Buffer buffers_[2];
  size_t last_buffer_ = 1;
  uint32_t serial_ = 0;
  Awaited blank_;           // the notification at the next blank
  uint64_t blank_msc_ = 0;  // the counter of the latest notification (0: none yet)
  int64_t blanks_ = 0;
  Awaited frame_;  // the latest frame presented, until it is shown
  // A frame copied into buffers_[queued_buffer_], to be presented once frame_ is shown.
  bool queued_ = false;
  Frame queued_frame_;
  size_t queued_buffer_ = 0;
  static constexpr size_t kSelectable = 4;
  uint32_t selected_[kSelectable] = {};  // windows whose events come to this connection
  int64_t completions_ = 0;
  int64_t presented_ = 0;
};
