/*
 * Speaks the X protocol by hand over a socket that libxcb has opened. Requests are built as plain
 * structs, gathered in out_ by Append, counted in sent_ and written by Flush. Arrived fills in_
 * from the socket, and ReadPacket takes whole packets out of it, widens their 16-bit sequence
 * numbers and moves processed_ forward. Calls that wait flush first, then read packets until
 * processed_ reaches their request; Present events met on the way go into a ring.
 */
#include "platform/x11/x_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kError = 0, kReply = 1, kKeymapNotify = 11, kGenericEvent = 35;

// Requests are padded to whole 4-byte units; the length field counts the units.
constexpr uint16_t Units(size_t bytes) { return uint16_t((bytes + 3) / 4); }

// Waits up to timeout_ms (-1: no limit) for the socket to be ready: 1 when it is (or has
// failed, which the next read or write finds), 0 when the time ran out, -1 on a failure.
int WaitOn(int fd, short events, int timeout_ms = -1) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = poll(&p, 1, timeout_ms);
    // An error flag is a failure only when the awaited event is not set too: data that came before
    // the error can still be read.
    if (n > 0) return (p.revents & (POLLERR | POLLNVAL)) == 0 || (p.revents & events) != 0 ? 1 : -1;
    if (n == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// Present's requests and events (the extension's own numbers).
constexpr uint8_t kPresentQueryVersion = 0, kPresentPixmap = 1, kPresentNotifyMsc = 2,
                  kPresentSelectInput = 3;
constexpr uint32_t kCompleteNotifyMask = 2, kIdleNotifyMask = 4;

struct PresentPixmapRequest {
  uint8_t major, minor;
  uint16_t length;
  uint32_t window, pixmap, serial, valid, update;
  int16_t x_off, y_off;
  uint32_t target_crtc, wait_fence, idle_fence, options, pad;
  uint64_t target_msc, divisor, remainder;
};
// The struct is sent byte for byte, so the compiler must add no padding: 4 bytes of head, 44 of
// smaller fields and three 64-bit counts make 72.
static_assert(sizeof(PresentPixmapRequest) == 72);

struct PresentNotifyMscRequest {
  uint8_t major, minor;
  uint16_t length;
  uint32_t window, serial, pad;
  uint64_t target_msc, divisor, remainder;
};
// The pad field puts target_msc at byte 16, a multiple of 8, so the layout does not depend on how
// the platform aligns 64-bit fields.
static_assert(sizeof(PresentNotifyMscRequest) == 40);

struct PresentSelectInputRequest {
  uint8_t major, minor;
  uint16_t length;
  uint32_t event, window, mask;
};
static_assert(sizeof(PresentSelectInputRequest) == 16);

struct PresentQueryVersionRequest {
  uint8_t major, minor;
  uint16_t length;
  uint32_t major_version, minor_version;
};

// Goes through memcpy because a field in a byte buffer need not be aligned for T. Values are in
// the host's byte order, which libxcb asked for when it opened the connection.
template <typename T>
T Read(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

std::unique_ptr<XWire> XWire::Connect() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (c == nullptr) return nullptr;
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return nullptr;
  }
  std::unique_ptr<XWire> wire(new XWire());
  wire->connection_ = c;
  wire->setup_ = xcb_get_setup(c);
  wire->fd_ = xcb_get_file_descriptor(c);
  wire->screen_count_ = xcb_setup_roots_length(wire->setup_);

  // The last requests through libxcb: the extension, then a round trip after which nothing
  // of libxcb's is outstanding and the sequence numbers are ours to count.
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  // This entry belongs to libxcb's cache and is not freed here, unlike the replies below.
  if (shm != nullptr && shm->present) {
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    if (version != nullptr) {
      wire->shm_opcode_ = shm->major_opcode;
      wire->shm_pixmaps_ =
          version->shared_pixmaps != 0 && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
    }
    std::free(version);
  }
  static constexpr char kPresent[] = "Present";
  xcb_query_extension_reply_t* present =
      xcb_query_extension_reply(c, xcb_query_extension(c, sizeof kPresent - 1, kPresent), nullptr);
  const uint8_t present_opcode = present != nullptr && present->present ? present->major_opcode : 0;
  std::free(present);
  // A remote desktop's server (Xvnc): its clients' pointers are where they say they are.
  static constexpr char kVnc[] = "VNC-EXTENSION";
  xcb_query_extension_reply_t* vnc =
      xcb_query_extension_reply(c, xcb_query_extension(c, sizeof kVnc - 1, kVnc), nullptr);
  wire->remote_desktop_ = vnc != nullptr && vnc->present;
  std::free(vnc);
  const xcb_get_input_focus_cookie_t last = xcb_get_input_focus(c);
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, last, nullptr);
  if (focus == nullptr) return nullptr;  // the destructor lets go of the connection
  std::free(focus);
  // Both counters start at the focus request, which has just been answered: if it was number 7,
  // the next Append makes 8.
  wire->sent_ = wire->processed_ = last.sequence;

  // Present's version, asked over the wire itself (libxcb's Present library is not needed).
  if (present_opcode != 0) {
    const PresentQueryVersionRequest request{present_opcode, kPresentQueryVersion, 3, 1, 0};
    uint8_t reply[32];
    // Bytes 8 to 11 of the reply hold the server's major version. On a refusal or a version 0
    // present_opcode_ stays 0, and the Present requests then write nothing.
    if (wire->RoundTrip(&request, sizeof request, reply) && Read<uint32_t>(reply + 8) >= 1)
      wire->present_opcode_ = present_opcode;
  }
  return wire;
}

std::unique_ptr<XWire> XWire::OverSocket(int fd, const xcb_setup_t* setup, uint8_t shm_opcode,
                                         uint64_t sequence, uint8_t present_opcode) {
  // connection_ stays null, which makes the destructor close fd itself; shm_pixmaps_ and
  // remote_desktop_ stay false.
  std::unique_ptr<XWire> wire(new XWire());
  wire->setup_ = setup;
  wire->fd_ = fd;
  wire->screen_count_ = xcb_setup_roots_length(setup);
  wire->shm_opcode_ = shm_opcode;
  wire->present_opcode_ = present_opcode;
  wire->sent_ = wire->processed_ = sequence;
  return wire;
}

XWire::~XWire() {
  Flush();
  // A socket opened by libxcb is closed by xcb_disconnect; closing it here as well would close the
  // descriptor twice.
  if (connection_ != nullptr)
    xcb_disconnect(connection_);  // the server frees what this connection made
  else
    close(fd_);
}

const xcb_setup_t* XWire::Setup() const { return setup_; }

const xcb_screen_t* XWire::FirstScreen() const { return xcb_setup_roots_iterator(Setup()).data; }

int32_t XWire::ScreenCount() const { return screen_count_; }

uint32_t XWire::NewId() {
  const uint32_t mask = Setup()->resource_id_mask;
  // With a mask of 0x1FFFE0 the step is 32 and the ids are base|32, base|64 and so on. Ids are not
  // handed out twice; 0 means there are none left.
  const uint32_t step = mask & (~mask + 1);           // the mask's lowest bit
  if (step == 0 || last_id_ > mask - step) return 0;  // none left (a few are used in all)
  last_id_ += step;
  return Setup()->resource_id_base | last_id_;
}

void XWire::Break() {
  broken_ = true;
  out_len_ = 0;
}

// bytes must agree with the request's length field, or the server would misread all that follows.
// The largest request built here is 72 bytes, so it fits once Flush has emptied the buffer. Flush
// can break the wire, hence the second test; a dropped request does not move sent_.
void XWire::Append(const void* request, size_t bytes) {
  if (broken_) return;
  if (out_len_ + bytes > kOut) Flush();
  if (broken_) return;
  std::memcpy(out_ + out_len_, request, bytes);
  out_len_ += bytes;
  ++sent_;
}

void XWire::Flush() {
  size_t done = 0;
  while (!broken_ && done < out_len_) {
    // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end the
    // process. A short send is normal: if 60 of 100 bytes are taken, the next turn goes on from
    // byte 60.
    const ssize_t n = send(fd_, out_ + done, out_len_ - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitOn(fd_, POLLOUT) < 0) Break();
    } else {
      Break();
    }
  }
  out_len_ = 0;
}

bool XWire::Arrived(int timeout_ms) {
  // Bytes left from an earlier recv are used up first, since one recv may bring several packets.
  if (in_begin_ < in_end_) return true;
  in_begin_ = in_end_ = 0;
  while (!broken_) {
    const ssize_t n = recv(fd_, in_, kIn, MSG_DONTWAIT);
    if (n > 0) {
      in_end_ = size_t(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (timeout_ms == 0) return false;
      const int ready = WaitOn(fd_, POLLIN, timeout_ms);
      // Running out of time leaves the wire intact, and the caller may ask again.
      if (ready == 0) return false;
      if (ready > 0) continue;
    }
    Break();  // the server closed the connection, or the socket failed
  }
  return false;
}

// Blocks until a whole packet is in, so a caller that must not wait for one asks Arrived(0) first.
// The packet is gathered in pieces, because a recv may end anywhere inside it.
bool XWire::ReadPacket() {
  size_t got = 0;    // bytes of packet_ filled
  size_t keep = 32;  // bytes of the packet to keep in packet_
  size_t skip = 0;   // bytes beyond those, read and dropped
  bool header = true;
  while (got < keep || skip > 0) {
    if (!Arrived(-1)) return false;
    const size_t available = in_end_ - in_begin_;
    if (got < keep) {
      const size_t n = std::min(keep - got, available);
      std::memcpy(packet_ + got, in_ + in_begin_, n);
      in_begin_ += n;
      got += n;
      if (header && got == 32) {
        header = false;
        const uint8_t kind = packet_[0] & 0x7F;  // the top bit marks a sent event
        if (kind == kReply || kind == kGenericEvent) {
          // The length field counts 4-byte units beyond the first 32 bytes. A 40-byte completion
          // event says 2, so extra is 8 and keep grows to 40; a reply's tail is all skipped. The
          // clearing keeps an older event's bytes out of a shorter one.
          const size_t extra = size_t(Read<uint32_t>(packet_ + 4)) * 4;
          const size_t more = kind == kGenericEvent ? std::min(extra, sizeof packet_ - 32) : 0;
          std::memset(packet_ + 32, 0, sizeof packet_ - 32);
          keep += more;
          skip = extra - more;
        }
      }
    } else {
      const size_t n = std::min(skip, available);
      in_begin_ += n;
      skip -= n;
    }
  }

  const uint8_t kind = packet_[0] & 0x7F;
  if (kind == kKeymapNotify) return true;  // the one packet without a sequence number
  const uint16_t wire = Read<uint16_t>(packet_ + 2);
  // The packet names the latest request with these low 16 bits. One that would name a
  // request before the first is not an X server's (none answers a request not yet sent).
  const uint64_t back = uint16_t(uint16_t(sent_) - wire);
  // With 3 requests sent, a packet naming 5 gives a back of 65534, more than 3.
  if (back > sent_) {
    Break();
    return false;
  }
  // With sent_ at 65540 (low bits 4) and 65534 in the packet, back is 6 and the full number 65534.
  // This works as long as the packet's request is less than 65536 behind the latest.
  packet_seq_ = sent_ - back;
  // A reply or an error answers its request; an event may come while its request is still
  // being carried out (or before the first one).
  const bool answer = kind == kError || kind == kReply;
  // An event numbered 9 proves requests up to 8 done, so a wait for 9 goes on until its answer.
  // The test for 0 keeps the subtraction from wrapping.
  const uint64_t answered = answer || packet_seq_ == 0 ? packet_seq_ : packet_seq_ - 1;
  if (answered > processed_) processed_ = answered;
  if (kind == kError) last_error_seq_ = packet_seq_;
  if (kind == kGenericEvent) KeepPresentEvent();
  return true;
}

void XWire::KeepPresentEvent() {
  if (present_opcode_ == 0 || packet_[1] != present_opcode_) return;
  PresentEvent e;
  const uint16_t type = Read<uint16_t>(packet_ + 8);
  if (type == PresentEvent::kComplete) {
    e.Mode = packet_[11];
    // The counter lies beyond the first 32 bytes, which is why ReadPacket keeps a generic event's
    // tail.
    e.Msc = Read<uint64_t>(packet_ + 32);
  } else if (type == PresentEvent::kIdle) {
    e.Pixmap = Read<uint32_t>(packet_ + 24);
  } else {
    return;
  }
  e.Type = PresentEvent::Kind(type);
  e.Window = Read<uint32_t>(packet_ + 16);
  e.Serial = Read<uint32_t>(packet_ + 20);
  // The slot given up is the one the new event takes: with begin at 5 and 32 kept, begin becomes 6
  // and the count 31, and (6 + 31) % 32 is 5.
  if (events_count_ == kEvents) {  // the oldest goes
    events_begin_ = (events_begin_ + 1) % kEvents;
    --events_count_;
  }
  events_[(events_begin_ + events_count_) % kEvents] = e;
  ++events_count_;
}

// Does not read the socket: the events must have been taken in before by ReadArrived, ReadOne or a
// call that waits.
bool XWire::TakePresentEvent(PresentEvent& event) {
  if (events_count_ == 0) return false;
  event = events_[events_begin_];
  events_begin_ = (events_begin_ + 1) % kEvents;
  --events_count_;
  return true;
}

bool XWire::ReadArrived() {
  Flush();
  while (!broken_ && Arrived(0))
    if (!ReadPacket()) return false;
  // Arrived(0) is false both when nothing is there and when the wire broke, so broken_ decides the
  // result.
  return !broken_;
}

// A packet of any kind counts, so true does not mean that a Present event came.
bool XWire::ReadOne(int timeout_ms) {
  Flush();
  return Arrived(timeout_ms) && ReadPacket();
}

// GetInputFocus changes nothing on the server and is answered with a reply, which makes its number
// one that can be waited for. It stays in the buffer until the next Flush.
uint64_t XWire::Mark() {
  xcb_get_input_focus_request_t request{};
  request.major_opcode = XCB_GET_INPUT_FOCUS;
  request.length = Units(sizeof request);
  Append(&request, sizeof request);
  return sent_;
}

// seq must be a request that is answered, such as Mark's, or have one after it: a put that
// succeeds sends nothing back, and waiting for it alone might not end.
bool XWire::WaitFor(uint64_t seq) {
  Flush();
  while (!broken_ && processed_ < seq)
    if (!ReadPacket()) return false;
  return !broken_;
}

// Packets of earlier requests are read and passed over until the one numbered seq comes. The first
// 32 bytes of the reply hold all the fields that the callers use.
bool XWire::RoundTrip(const void* request, size_t bytes, uint8_t* reply) {
  Append(request, bytes);
  const uint64_t seq = sent_;
  Flush();
  while (!broken_ && processed_ < seq) {
    if (!ReadPacket()) return false;
    const uint8_t kind = packet_[0] & 0x7F;
    if (packet_seq_ != seq || (kind != kReply && kind != kError)) continue;
    if (kind == kError) return false;
    std::memcpy(reply, packet_, 32);
    return true;
  }
  return false;  // answered without a reply: not a request of this kind
}

// With no source window the move does not depend on where the pointer is. (x, y) counts from
// root's corner; for a root of XCB_NONE the protocol takes it as an offset from the pointer.
void XWire::WarpPointer(xcb_window_t root, int16_t x, int16_t y) {
  xcb_warp_pointer_request_t request{};
  request.major_opcode = XCB_WARP_POINTER;
  request.length = Units(sizeof request);
  request.src_window = XCB_NONE;
  request.dst_window = root;
  request.dst_x = x;
  request.dst_y = y;
  Append(&request, sizeof request);
}

// One value follows the head, so mask must have exactly one bit set.
void XWire::CreateGc(xcb_gcontext_t gc, xcb_drawable_t drawable, uint32_t mask, uint32_t value) {
  struct {
    xcb_create_gc_request_t head;
    uint32_t value;
  } request{};
  request.head.major_opcode = XCB_CREATE_GC;
  request.head.length = Units(sizeof request);
  request.head.cid = gc;
  request.head.drawable = drawable;
  request.head.value_mask = mask;
  request.value = value;
  Append(&request, sizeof request);
}

void XWire::FreeGc(xcb_gcontext_t gc) {
  xcb_free_gc_request_t request{};
  request.major_opcode = XCB_FREE_GC;
  request.length = Units(sizeof request);
  request.gc = gc;
  Append(&request, sizeof request);
}

// Without the extension the opcode is 0, which names no request, so nothing is written.
void XWire::ShmDetach(uint32_t segment) {
  if (shm_opcode_ == 0) return;
  xcb_shm_detach_request_t request{};
  request.major_opcode = shm_opcode_;
  request.minor_opcode = XCB_SHM_DETACH;
  request.length = Units(sizeof request);
  request.shmseg = segment;
  Append(&request, sizeof request);
}

// Source and total sizes are equal and the offset stays 0: the server reads h packed rows from the
// segment's start. No completion event is asked for, so a Mark after the put is what tells when
// the segment has been read.
void XWire::ShmPutImage(xcb_drawable_t drawable, xcb_gcontext_t gc, uint16_t w, uint16_t h,
                        int16_t x, int16_t y, uint8_t depth, uint32_t segment) {
  if (shm_opcode_ == 0) return;
  xcb_shm_put_image_request_t request{};
  request.major_opcode = shm_opcode_;
  request.minor_opcode = XCB_SHM_PUT_IMAGE;
  request.length = Units(sizeof request);
  request.drawable = drawable;
  request.gc = gc;
  request.total_width = request.src_width = w;
  request.total_height = request.src_height = h;
  request.dst_x = x;
  request.dst_y = y;
  request.depth = depth;
  request.format = XCB_IMAGE_FORMAT_Z_PIXMAP;
  request.send_event = 0;
  request.shmseg = segment;
  Append(&request, sizeof request);
}

// offset is in bytes from the segment's start. A refusal shows later, when LastErrorSeq gives this
// request's number.
void XWire::ShmCreatePixmap(uint32_t pixmap, xcb_drawable_t drawable, uint16_t w, uint16_t h,
                            uint8_t depth, uint32_t segment, uint32_t offset) {
  if (shm_opcode_ == 0) return;
  xcb_shm_create_pixmap_request_t request{};
  request.major_opcode = shm_opcode_;
  request.minor_opcode = XCB_SHM_CREATE_PIXMAP;
  request.length = Units(sizeof request);
  request.pid = pixmap;
  request.drawable = drawable;
  request.width = w;
  request.height = h;
  request.depth = depth;
  request.shmseg = segment;
  request.offset = offset;
  Append(&request, sizeof request);
}

void XWire::FreePixmap(uint32_t pixmap) {
  xcb_free_pixmap_request_t request{};
  request.major_opcode = XCB_FREE_PIXMAP;
  request.length = Units(sizeof request);
  request.pixmap = pixmap;
  Append(&request, sizeof request);
}

// Needed before the window's first presentation or notification, whose events would otherwise not
// come. The mask asks for the two kinds that KeepPresentEvent stores.
void XWire::PresentSelectInput(uint32_t event, xcb_window_t window) {
  if (present_opcode_ == 0) return;
  const PresentSelectInputRequest request{present_opcode_,
                                          kPresentSelectInput,
                                          Units(sizeof(PresentSelectInputRequest)),
                                          event,
                                          window,
                                          kCompleteNotifyMask | kIdleNotifyMask};
  Append(&request, sizeof request);
}

// The server may read the pixmap's memory until its idle event comes, so the pixels must stay as
// they are until then. serial comes back in the events.
void XWire::PresentPixmap(xcb_window_t window, uint32_t pixmap, uint32_t serial, int16_t x,
                          int16_t y) {
  if (present_opcode_ == 0) return;
  PresentPixmapRequest request{};
  request.major = present_opcode_;
  request.minor = kPresentPixmap;
  request.length = Units(sizeof request);
  request.window = window;
  request.pixmap = pixmap;
  request.serial = serial;
  request.x_off = x;
  request.y_off = y;
  // No regions, crtc, fences or options; a target of 0 with no divisor: the next blank.
  Append(&request, sizeof request);
}

// Draws nothing: the answer is a completion event carrying this serial.
void XWire::PresentNotifyMsc(xcb_window_t window, uint32_t serial) {
  if (present_opcode_ == 0) return;
  PresentNotifyMscRequest request{};
  request.major = present_opcode_;
  request.minor = kPresentNotifyMsc;
  request.length = Units(sizeof request);
  request.window = window;
  request.serial = serial;
  // Every count is a multiple of 1: the first one after the current (a divisor of 0 would
  // mean the current one, at once).
  request.divisor = 1;
  Append(&request, sizeof request);
}

bool XWire::ShmAttach(uint32_t segment, uint32_t shmid, bool read_only) {
  if (shm_opcode_ == 0) return false;
  xcb_shm_attach_request_t request{};
  request.major_opcode = shm_opcode_;
  request.minor_opcode = XCB_SHM_ATTACH;
  request.length = Units(sizeof request);
  request.shmseg = segment;
  request.shmid = shmid;
  request.read_only = read_only ? 1 : 0;
  Append(&request, sizeof request);
  const uint64_t attach = sent_;
  // The attach has no reply: a round trip after it shows whether an error came instead.
  bool refused = false;
  const uint64_t mark = Mark();
  Flush();
  while (!broken_ && processed_ < mark) {
    if (!ReadPacket()) return false;
    // If the attach is 41 and the mark 42, a refusal arrives as an error numbered 41 before the
    // reply to 42. Errors of other requests do not count.
    if ((packet_[0] & 0x7F) == kError && packet_seq_ == attach) refused = true;
  }
  return !broken_ && !refused;
}

// x and y are written on success alone, so a caller's earlier values survive a failure.
bool XWire::QueryPointer(xcb_window_t root, int16_t& x, int16_t& y) {
  xcb_query_pointer_request_t request{};
  request.major_opcode = XCB_QUERY_POINTER;
  request.length = Units(sizeof request);
  request.window = root;
  uint8_t reply[32];
  if (!RoundTrip(&request, sizeof request, reply)) return false;
  xcb_query_pointer_reply_t p;
  std::memcpy(&p, reply, sizeof p);
  x = p.root_x;
  y = p.root_y;
  return true;
}

bool XWire::WindowDepth(xcb_window_t window, uint8_t& depth) {
  xcb_get_geometry_request_t request{};
  request.major_opcode = XCB_GET_GEOMETRY;
  request.length = Units(sizeof request);
  request.drawable = window;
  uint8_t reply[32];
  if (!RoundTrip(&request, sizeof request, reply)) return false;
  // The depth is the second byte of the reply. A window destroyed meanwhile brings an error
  // instead, and depth stays as it was.
  depth = reply[1];
  return true;
}

bool XWire::HasAtom(const char* name, xcb_atom_t atom) {
  const size_t length = std::strlen(name);
  struct {
    xcb_intern_atom_request_t head;
    char name[64];
  } request{};
  if (length > sizeof request.name) return false;
  // The name is padded to whole units: 5 letters take 8 bytes, 16 with the head, which gives a
  // length of 4. The zeroed struct supplies the padding.
  const size_t bytes = sizeof request.head + (length + 3) / 4 * 4;
  request.head.major_opcode = XCB_INTERN_ATOM;
  // Keeps the question from creating the atom: a server without it answers XCB_NONE.
  request.head.only_if_exists = 1;
  request.head.length = Units(bytes);
  request.head.name_len = uint16_t(length);
  std::memcpy(request.name, name, length);
  uint8_t reply[32];
  if (!RoundTrip(&request, bytes, reply)) return false;
  xcb_intern_atom_reply_t r;
  std::memcpy(&r, reply, sizeof r);
  return r.atom != XCB_NONE && r.atom == atom;
}
