#pragma once
// A made-up X server on the other end of a socket pair, for the wire's socket tests and its
// fuzz target: the wire runs over one end with a made-up setup, and a thread writes the
// server's bytes into the other in pieces, each once the wire has read all of the one
// before, so that the wire's reads end where the pieces do. After the last piece the
// server ends the connection.

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/x11/x_wire.h"

class SocketServer {
 public:
  // bytes go in the given pieces, whatever is left in one more.
  SocketServer(std::vector<uint8_t> bytes, std::vector<size_t> pieces)
      : bytes_(std::move(bytes)), pieces_(std::move(pieces)) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) return;
    setup_.status = 1;
    setup_.protocol_major_version = 11;
    setup_.resource_id_base = 0x00400000;
    setup_.resource_id_mask = 0x001FFFFF;
    setup_.image_byte_order = XCB_IMAGE_ORDER_LSB_FIRST;  // and no screens
    player_ = std::thread([this] { Play(); });
  }
  ~SocketServer() {
    stop_ = true;
    if (player_.joinable()) player_.join();
    if (fds_[1] >= 0) close(fds_[1]);
  }
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  // The wire on this server's socket (once only; it closes its end), or nothing. first is
  // the sequence number of the latest request already answered.
  std::unique_ptr<XWire> Wire(uint64_t first, uint8_t shm_opcode) {
    if (fds_[0] < 0) return nullptr;
    const int fd = fds_[0];
    fds_[0] = -1;
    return XWire::OverSocket(fd, &setup_, shm_opcode, first);
  }

 private:
  void Play() {
    size_t at = 0;
    for (size_t i = 0; at < bytes_.size() && !stop_; ++i) {
      const size_t n =
          i < pieces_.size() ? std::min(pieces_[i], bytes_.size() - at) : bytes_.size() - at;
      if (send(fds_[1], bytes_.data() + at, n, MSG_NOSIGNAL) != ssize_t(n)) break;
      at += n;
      int unread = 0;  // of what was sent, by the wire
      while (!stop_ && ioctl(fds_[1], SIOCOUTQ, &unread) == 0 && unread > 0)
        std::this_thread::yield();
    }
    shutdown(fds_[1], SHUT_WR);
  }

  std::vector<uint8_t> bytes_;
  std::vector<size_t> pieces_;
  int fds_[2] = {-1, -1};
  xcb_setup_t setup_{};
  std::atomic<bool> stop_{false};
  std::thread player_;
};
