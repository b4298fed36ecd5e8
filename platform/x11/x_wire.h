#pragma once
// A connection of our own to the X server for the requests of every frame. libxcb opens it
// (address, authorisation, the server's setup) and asks the extension and version queries;
// from then on the requests are written and the replies read straight over its socket with
// fixed buffers, because libxcb takes every reply and event it reads from the heap.
//
// The X server answers a connection's requests in order, so a packet with sequence number
// n says that every request up to n has been carried out. Errors of requests nobody waits
// for (a put into a window destroyed meanwhile) and events the server sends to every client
// are read and dropped. Any failure of the socket, or a packet that answers a request never
// sent, leaves the wire broken for good: every request then does nothing and every query
// fails.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class XWire {
 public:
  // A connection to the display named by DISPLAY, or nothing.
  static std::unique_ptr<XWire> Connect();
  // A wire over a socket whose other end plays the server, for tests: nothing is opened or
  // asked. setup stands for the server's (the caller keeps it alive), shm_opcode for
  // MIT-SHM's (0: none), and sequence is the latest request already answered. Closes fd.
  static std::unique_ptr<XWire> OverSocket(int fd, const xcb_setup_t* setup, uint8_t shm_opcode,
                                           uint64_t sequence);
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
  bool Broken() const { return broken_; }

  // A new resource id of this connection.
  uint32_t NewId();

  // Requests without a reply; they are sent at the next Flush or query.
  void WarpPointer(xcb_window_t root, int16_t x, int16_t y);
  void CreateGc(xcb_gcontext_t gc, xcb_drawable_t drawable, uint32_t mask, uint32_t value);
  void FreeGc(xcb_gcontext_t gc);
  void ShmDetach(uint32_t segment);
  void ShmPutImage(xcb_drawable_t drawable, xcb_gcontext_t gc, uint16_t w, uint16_t h, int16_t x,
                   int16_t y, uint8_t depth, uint32_t segment);
  // Sends what is buffered.
  void Flush();

  // A round trip's request (GetInputFocus): its sequence number, for Done and WaitFor.
  uint64_t Mark();
  // True once the server has carried out request seq (no waiting).
  bool Done(uint64_t seq) const { return processed_ >= seq; }
  // Waits until the server has carried out request seq; false when the wire broke.
  bool WaitFor(uint64_t seq);

  // Round trips. Each returns false when the wire is broken or the server refused.
  bool QueryPointer(xcb_window_t root, int16_t& x, int16_t& y);
  bool WindowDepth(xcb_window_t window, uint8_t& depth);
  bool ShmAttach(uint32_t segment, uint32_t shmid);

 private:
  XWire() = default;
  void Append(const void* request, size_t bytes);
  // Reads one packet into in_; false when the wire broke.
  bool ReadPacket();
  // Sends the request of `bytes` bytes and waits for its reply, copied to reply (32 bytes);
  // false on an error or a broken wire.
  bool RoundTrip(const void* request, size_t bytes, uint8_t* reply);
  void Break();

  xcb_connection_t* connection_ = nullptr;  // null over a test's socket
  const xcb_setup_t* setup_ = nullptr;
  int fd_ = -1;
  int32_t screen_count_ = 0;
  uint8_t shm_opcode_ = 0;
  bool broken_ = false;
  uint32_t last_id_ = 0;  // within the setup's id mask

  uint64_t sent_ = 0;       // sequence number of the latest request written
  uint64_t processed_ = 0;  // of the latest request the server has answered for

  // The packet read last: its kind, sequence number and first 32 bytes.
  uint8_t packet_[32] = {};
  uint64_t packet_seq_ = 0;

  static constexpr size_t kOut = 512;
  uint8_t out_[kOut] = {};
  size_t out_len_ = 0;
  static constexpr size_t kIn = 4096;
  uint8_t in_[kIn] = {};
  size_t in_begin_ = 0, in_end_ = 0;
};
