#pragma once
// Pictures and the cursor straight through the X server, for the two things a tick does on
// every frame: move and read the cursor, and put the picture into a window. libxcb takes
// every reply from the heap; the presenter's own connection (x_wire.h) allocates nothing a
// frame, and the pixels are copied once, into a segment of memory shared with the server.
//
// Only with the MIT-SHM extension, one screen, and that screen stored as the pixel surface
// is: 24-bit TrueColor, 4 bytes a pixel blue, green, red, fourth byte. Which pictures may
// be shown this way (visible, unscaled, uncovered) is for the caller to decide.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class XWire;

// The caller's pixels: rows top to bottom, 4 bytes a pixel (blue, green, red, fourth byte).
struct PixelRows {
  const void* Bits = nullptr;  // the first pixel of the top row
  size_t Stride = 0;           // bytes from a row to the next
  int32_t Rows = 0;
};

class ShmPresenter {
 public:
  // A presenter on the display named by DISPLAY, or nothing where it cannot work.
  // same_server is asked before anything is made on the server: whether this connection
  // reaches the caller's own server (XWire::HasAtom tells).
  static std::unique_ptr<ShmPresenter> Connect(const std::function<bool(XWire&)>& same_server);
  ~ShmPresenter();
  ShmPresenter(const ShmPresenter&) = delete;
  ShmPresenter& operator=(const ShmPresenter&) = delete;

  // The cursor in screen pixels; it stays as it is when the server does not answer.
  void CursorPos(int32_t& x, int32_t& y);
  void SetCursorPos(int32_t x, int32_t y);
  // Moves the cursor by (dx, dy) from wherever it is now (a warp relative to the pointer), so
  // that travel since the last read is kept.
  void MoveCursorBy(int32_t dx, int32_t dy);

  // Puts the w x h pixels at (from_x, from_y) of `from` into the X window at (x, y). owner
  // is the caller's name for the picture (see Forget). An empty rectangle shows nothing and
  // drops the owner's held frame. Returns false where the frame cannot go this way: a
  // broken connection, a side beyond 65535, a rectangle not within the source, a window not
  // 24 bits deep, or no segment.
  bool Put(const void* owner, uint32_t window, int32_t x, int32_t y, int32_t w, int32_t h,
           const PixelRows& from, int32_t from_x, int32_t from_y);

  // A frame put while the cursor is being captured (SetCursorPos since the frame before) is
  // held back until the next SetCursorPos has been answered or ShowHeld is called (before
  // the caller's event loop waits).
  void ShowHeld();
  // Waits until the server has put the frames sent into their windows; a held one stays held.
  void WaitForServer();
  // Drops a frame held for the owner: the caller has painted the picture itself, or it
  // moved or changed its size.
  void Forget(const void* owner);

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

  explicit ShmPresenter(std::unique_ptr<XWire> wire);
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
};
