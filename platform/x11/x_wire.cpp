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

bool WaitOn(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = poll(&p, 1, -1);
    if (n > 0) return (p.revents & (POLLERR | POLLNVAL)) == 0 || (p.revents & events) != 0;
    if (n < 0 && errno != EINTR) return false;
  }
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
  if (shm != nullptr && shm->present) {
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    if (version != nullptr) wire->shm_opcode_ = shm->major_opcode;
    std::free(version);
  }
  const xcb_get_input_focus_cookie_t last = xcb_get_input_focus(c);
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, last, nullptr);
  if (focus == nullptr) return nullptr;  // the destructor lets go of the connection
  std::free(focus);
  wire->sent_ = wire->processed_ = last.sequence;
  return wire;
}

std::unique_ptr<XWire> XWire::OverSocket(int fd, const xcb_setup_t* setup, uint8_t shm_opcode,
                                         uint64_t sequence) {
  std::unique_ptr<XWire> wire(new XWire());
  wire->setup_ = setup;
  wire->fd_ = fd;
  wire->screen_count_ = xcb_setup_roots_length(setup);
  wire->shm_opcode_ = shm_opcode;
  wire->sent_ = wire->processed_ = sequence;
  return wire;
}

XWire::~XWire() {
  Flush();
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
  const uint32_t step = mask & (~mask + 1);           // the mask's lowest bit
  if (step == 0 || last_id_ > mask - step) return 0;  // none left (a few are used in all)
  last_id_ += step;
  return Setup()->resource_id_base | last_id_;
}

void XWire::Break() {
  broken_ = true;
  out_len_ = 0;
}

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
    const ssize_t n = send(fd_, out_ + done, out_len_ - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitOn(fd_, POLLOUT)) Break();
    } else {
      Break();
    }
  }
  out_len_ = 0;
}

bool XWire::ReadPacket() {
  size_t skip = 0;  // bytes of the packet beyond its first 32, read and dropped
  for (bool header = true;;) {
    const size_t want = header ? 32 : 1;
    if (in_end_ - in_begin_ >= want) {
      if (header) {
        std::memcpy(packet_, in_ + in_begin_, 32);
        in_begin_ += 32;
        const uint8_t kind = packet_[0] & 0x7F;  // the top bit marks a sent event
        if (kind == kReply || kind == kGenericEvent) {
          uint32_t extra;
          std::memcpy(&extra, packet_ + 4, 4);
          skip = size_t(extra) * 4;
        }
        header = false;
      }
      const size_t dropped = std::min(skip, in_end_ - in_begin_);
      in_begin_ += dropped;
      skip -= dropped;
      if (skip == 0) break;
    }
    if (in_begin_ == in_end_) in_begin_ = in_end_ = 0;
    if (in_end_ == kIn) {  // a partial header at the end: move it to the front
      std::memmove(in_, in_ + in_begin_, in_end_ - in_begin_);
      in_end_ -= in_begin_;
      in_begin_ = 0;
    }
    const ssize_t n = recv(fd_, in_ + in_end_, kIn - in_end_, MSG_DONTWAIT);
    if (n > 0) {
      in_end_ += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitOn(fd_, POLLIN)) {
        Break();
        return false;
      }
    } else {  // the server closed the connection, or the socket failed
      Break();
      return false;
    }
  }

  const uint8_t kind = packet_[0] & 0x7F;
  if (kind == kKeymapNotify) return true;  // the one packet without a sequence number
  uint16_t wire;
  std::memcpy(&wire, packet_ + 2, 2);
  // The packet names the latest request with these low 16 bits. One that would name a
  // request before the first is not an X server's (none answers a request not yet sent).
  const uint64_t back = uint16_t(uint16_t(sent_) - wire);
  if (back > sent_) {
    Break();
    return false;
  }
  packet_seq_ = sent_ - back;
  // A reply or an error answers its request; an event may come while its request is still
  // being carried out (or before the first one).
  const bool answer = kind == kError || kind == kReply;
  const uint64_t answered = answer || packet_seq_ == 0 ? packet_seq_ : packet_seq_ - 1;
  if (answered > processed_) processed_ = answered;
  return true;
}

uint64_t XWire::Mark() {
  xcb_get_input_focus_request_t request{};
  request.major_opcode = XCB_GET_INPUT_FOCUS;
  request.length = Units(sizeof request);
  Append(&request, sizeof request);
  return sent_;
}

bool XWire::WaitFor(uint64_t seq) {
  Flush();
  while (!broken_ && processed_ < seq)
    if (!ReadPacket()) return false;
  return !broken_;
}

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

void XWire::ShmDetach(uint32_t segment) {
  if (shm_opcode_ == 0) return;
  xcb_shm_detach_request_t request{};
  request.major_opcode = shm_opcode_;
  request.minor_opcode = XCB_SHM_DETACH;
  request.length = Units(sizeof request);
  request.shmseg = segment;
  Append(&request, sizeof request);
}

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

bool XWire::ShmAttach(uint32_t segment, uint32_t shmid) {
  if (shm_opcode_ == 0) return false;
  xcb_shm_attach_request_t request{};
  request.major_opcode = shm_opcode_;
  request.minor_opcode = XCB_SHM_ATTACH;
  request.length = Units(sizeof request);
  request.shmseg = segment;
  request.shmid = shmid;
  request.read_only = 1;
  Append(&request, sizeof request);
  const uint64_t attach = sent_;
  // The attach has no reply: a round trip after it shows whether an error came instead.
  bool refused = false;
  const uint64_t mark = Mark();
  Flush();
  while (!broken_ && processed_ < mark) {
    if (!ReadPacket()) return false;
    if ((packet_[0] & 0x7F) == kError && packet_seq_ == attach) refused = true;
  }
  return !broken_ && !refused;
}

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
  const size_t bytes = sizeof request.head + (length + 3) / 4 * 4;
  request.head.major_opcode = XCB_INTERN_ATOM;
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
