#pragma once
// A connection of our own to the X server for the requests of every frame. libxcb opens it
// (address, authorisation, the server's setup) and asks the extension and version queries;
// from then on the requests are written and the replies read straight over its socket with
// fixed buffers, because libxcb takes every reply and event it reads from the heap.
//
// The X server answers a connection's requests in order, so a packet with sequence number
// n says that every request up to n has been carried out. Errors of requests nobody waits
// for (a put into a window destroyed meanwhile) and events the server sends to every client
// are read and dropped; the Present extension's completion and idle events are kept, in
// the order they came, for TakePresentEvent. Any failure of the socket, or a packet that answers a
// request never sent, leaves the wire broken for good: every request then does nothing and every
// query fails.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// An event of the Present extension on a window this connection selected it for.
struct PresentEvent {
  enum Kind : uint16_t { kComplete = 1, kIdle = 2 };  // the extension's event numbers
  Kind Type = kComplete;
  uint8_t Mode = 0;  // completions: 0 copied, 1 flipped, 2 skipped, 3 copied suboptimally
  uint32_t Window = 0;
  uint32_t Serial = 0;  // the request's serial
  uint32_t Pixmap = 0;  // idle: the pixmap the server has let go of
  uint64_t Msc = 0;     // completions: the frame counter of the vertical blank
};

class XWire {
 public:
  // A connection to the display named by DISPLAY, or nothing.
  static std::unique_ptr<XWire> Connect();
  // A wire over a socket whose other end plays the server, for tests: nothing is opened or
  // asked. setup stands for the server's (the caller keeps it alive), shm_opcode for
  // MIT-SHM's and present_opcode for Present's (0: none), and sequence is the latest request
  // already answered. Closes fd.
  static std::unique_ptr<XWire> OverSocket(int fd, const xcb_setup_t* setup, uint8_t shm_opcode,
                                           uint64_t sequence, uint8_t present_opcode = 0);
  ~XWire();
  XWire(const XWire&) = delete;
  XWire& operator=(const XWire&) = delete;

  const xcb_setup_t* Setup() const;
  const xcb_screen_t* FirstScreen() const;
  int32_t ScreenCount() const;
  // True when the atom of this name exists on this server with this number: the test that
  // Qt's connection and this one reach the same server.
  bool HasAtom(const char* name, xcb_atom_t atom);
  // MIT-SHM's major opcode, 0 when the server lacks the extension.
  uint8_t ShmOpcode() const { return shm_opcode_; }
  // Whether the server makes pixmaps over a shared segment (ShmCreatePixmap).
  bool ShmPixmaps() const { return shm_pixmaps_; }
  // Present's major opcode (version 1.0 or later), 0 when the server lacks the extension.
  uint8_t PresentOpcode() const { return present_opcode_; }
  // Whether the server is a remote desktop's (it has the VNC extension): its pointer is
  // moved by a client that puts it where that client's own pointer is.
  bool RemoteDesktop() const { return remote_desktop_; }
  // The socket, to wait on for what the server sends (then ReadArrived).
  int Fd() const { return fd_; }
  bool Broken() const { return broken_; }
  // The sequence number of the latest request an error answered (0: none yet).
  uint64_t LastErrorSeq() const { return last_error_seq_; }

  // The sequence number of the latest request written.
  uint64_t LastSent() const { return sent_; }
  // A new resource id of this connection.
  uint32_t NewId();

  // Requests without a reply; they are sent at the next Flush or query.
  void WarpPointer(xcb_window_t root, int16_t x, int16_t y);
  void CreateGc(xcb_gcontext_t gc, xcb_drawable_t drawable, uint32_t mask, uint32_t value);
  void FreeGc(xcb_gcontext_t gc);
  void ShmDetach(uint32_t segment);
  void ShmPutImage(xcb_drawable_t drawable, xcb_gcontext_t gc, uint16_t w, uint16_t h, int16_t x,
                   int16_t y, uint8_t depth, uint32_t segment);
  void ShmCreatePixmap(uint32_t pixmap, xcb_drawable_t drawable, uint16_t w, uint16_t h,
                       uint8_t depth, uint32_t segment, uint32_t offset);
  void FreePixmap(uint32_t pixmap);
  // Present: the window's completion and idle events come to this connection as `event`.
  void PresentSelectInput(uint32_t event, xcb_window_t window);
  // Shows the whole pixmap at (x, y) of the window at the next vertical blank, replacing a
  // presentation of the window still waiting for that blank.
  void PresentPixmap(xcb_window_t window, uint32_t pixmap, uint32_t serial, int16_t x, int16_t y);
  // A completion event of this serial at the next vertical blank of the window's monitor.
  void PresentNotifyMsc(xcb_window_t window, uint32_t serial);
  // Sends what is buffered.
  void Flush();

  // A round trip's request (GetInputFocus): its sequence number, for Done and WaitFor.
  uint64_t Mark();
  // True once the server has carried out request seq (no waiting).
  bool Done(uint64_t seq) const { return processed_ >= seq; }
  // Waits until the server has carried out request seq; false when the wire broke.
  bool WaitFor(uint64_t seq);
  // Reads and takes in the packets that have arrived, without waiting for more (a packet
  // begun is read to its end); false when the wire broke.
  bool ReadArrived();
  // Waits up to timeout_ms (-1: no limit) for a packet to arrive and reads it; false when
  // none came or the wire broke.
  bool ReadOne(int timeout_ms);
  // The oldest Present event not yet taken; false when there is none. The wire keeps the
  // latest kEvents; older ones are lost.
  bool TakePresentEvent(PresentEvent& event);
  static constexpr size_t kEvents = 32;

  // Round trips. Each returns false when the wire is broken or the server refused.
  bool QueryPointer(xcb_window_t root, int16_t& x, int16_t& y);
  bool WindowDepth(xcb_window_t window, uint8_t& depth);
  // A segment the server only reads, or also writes (a pixmap over it: ShmCreatePixmap).
  bool ShmAttach(uint32_t segment, uint32_t shmid, bool read_only = true);

 private:
  XWire() = default;
  void Append(const void* request, size_t bytes);
  // Reads one packet into in_; false when the wire broke.
  bool ReadPacket();
  // Some of a packet is in in_, or arrives within timeout_ms (0: only what is there already);
  // false when nothing came or the wire broke.
  bool Arrived(int timeout_ms);
  void KeepPresentEvent();
  // Sends the request of `bytes` bytes and waits for its reply, copied to reply (32 bytes);
  // false on an error or a broken wire.
  bool RoundTrip(const void* request, size_t bytes, uint8_t* reply);
  void Break();

  xcb_connection_t* connection_ = nullptr;  // null over a test's socket
  const xcb_setup_t* setup_ = nullptr;
  int fd_ = -1;
  int32_t screen_count_ = 0;
  uint8_t shm_opcode_ = 0;
  bool shm_pixmaps_ = false;
  uint8_t present_opcode_ = 0;
  bool remote_desktop_ = false;
  bool broken_ = false;
  uint32_t last_id_ = 0;  // within the setup's id mask

  uint64_t sent_ = 0;       // sequence number of the latest request written
  uint64_t processed_ = 0;  // of the latest request the server has answered for
  uint64_t last_error_seq_ = 0;

  // The packet read last: its kind, sequence number and first 32 bytes (a generic event's
  // first 64).
  uint8_t packet_[64] = {};
  uint64_t packet_seq_ = 0;

  // Present's events, oldest at events_begin_.
  PresentEvent events_[kEvents] = {};
  size_t events_begin_ = 0, events_count_ = 0;

  static constexpr size_t kOut = 512;
  uint8_t out_[kOut] = {};
  size_t out_len_ = 0;
  static constexpr size_t kIn = 4096;
  uint8_t in_[kIn] = {};
  size_t in_begin_ = 0, in_end_ = 0;
};
