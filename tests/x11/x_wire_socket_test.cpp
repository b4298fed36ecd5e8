// The wire against a made-up server on a socket pair (testing/socket_server.h): replies
// cut into pieces, events and errors on the way, and packets no X server would send.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/x11/x_wire.h"
#include "testing/socket_server.h"

namespace {

constexpr uint8_t kShm = 130;
constexpr xcb_window_t kRoot = 0x100;

// A packet of 32 bytes of the kind (0 error, 1 reply, else an event) and sequence number,
// with `extra` 4-byte units after it, and a value at the byte offset.
std::vector<uint8_t> Packet(uint8_t kind, uint16_t seq, uint32_t extra = 0, size_t at = 0,
                            const void* value = nullptr, size_t bytes = 0) {
  std::vector<uint8_t> p(32 + size_t(extra) * 4, 0xAB);
  std::memset(p.data(), 0, 32);
  p[0] = kind;
  std::memcpy(&p[2], &seq, 2);
  if (kind == 1 || kind == 35) std::memcpy(&p[4], &extra, 4);
  if (value != nullptr) std::memcpy(&p[at], value, bytes);
  return p;
}

std::vector<uint8_t> PointerReply(uint16_t seq, int16_t x, int16_t y) {
  const int16_t xy[2] = {x, y};
  return Packet(1, seq, 0, 16, xy, sizeof xy);  // root_x, root_y
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> packets) {
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t>& p : packets) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(XWireOverASocket, ReadsAReplyCutIntoPiecesPastEventsAndOthersErrors) {
  const uint32_t atom = 77;
  SocketServer server(Joined({Packet(12, 10), Packet(35, 10, 2), Packet(11, 0),  // events
                              Packet(0, 11),  // the put's error, which nobody waits for
                              PointerReply(12, 120, -45),
                              Packet(1, 13, 3, 8, &atom, sizeof atom)}),  // with 12 more bytes
                      {1, 5, 30, 3, 64, 31, 2});
  std::unique_ptr<XWire> wire = server.Wire(10, kShm);
  ASSERT_NE(wire, nullptr);
  wire->ShmPutImage(0x1, 0x1, 4, 4, 0, 0, 24, 0x1);
  int16_t x = 0, y = 0;
  ASSERT_TRUE(wire->QueryPointer(kRoot, x, y));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, -45);
  EXPECT_TRUE(wire->HasAtom("_ANY", atom));
  EXPECT_FALSE(wire->Broken());
  EXPECT_FALSE(wire->QueryPointer(kRoot, x, y)) << "answered after the server's last byte";
  EXPECT_TRUE(wire->Broken());
}

TEST(XWireOverASocket, AnErrorFailsItsOwnQueryOnly) {
  const uint8_t depth = 24;
  SocketServer server(Joined({Packet(0, 6),                // WindowDepth: no such window
                              Packet(0, 7), Packet(1, 8),  // ShmAttach refused, its round trip
                              Packet(1, 10),               // ShmAttach taken
                              Packet(1, 11, 0, 1, &depth, 1)}),
                      {});
  std::unique_ptr<XWire> wire = server.Wire(5, kShm);
  ASSERT_NE(wire, nullptr);
  uint8_t d = 0;
  EXPECT_FALSE(wire->WindowDepth(0x1, d));
  EXPECT_FALSE(wire->ShmAttach(wire->NewId(), 1));
  EXPECT_TRUE(wire->ShmAttach(wire->NewId(), 2));
  ASSERT_TRUE(wire->WindowDepth(kRoot, d));
  EXPECT_EQ(d, 24);
}

// An X server names only requests it was sent; a packet that would name one before the
// first request of the connection breaks the wire instead of counting everything done.
TEST(XWireOverASocket, APacketOfARequestNeverSentBreaksTheWire) {
  SocketServer server(Joined({Packet(12, 43), Packet(1, 4)}), {});
  std::unique_ptr<XWire> wire = server.Wire(3, 0);
  ASSERT_NE(wire, nullptr);
  const uint64_t mark = wire->Mark();
  EXPECT_FALSE(wire->WaitFor(mark));
  EXPECT_TRUE(wire->Broken());
  EXPECT_FALSE(wire->Done(wire->Mark() + 1));
}

// An event that comes before the server has carried out any request answers nothing.
TEST(XWireOverASocket, AnEventBeforeTheFirstRequestAnswersNothing) {
  SocketServer server(Packet(12, 0), {});
  std::unique_ptr<XWire> wire = server.Wire(0, 0);
  ASSERT_NE(wire, nullptr);
  const uint64_t mark = wire->Mark();
  EXPECT_FALSE(wire->WaitFor(mark)) << "the event counted as the answer";
  EXPECT_FALSE(wire->Done(mark));
}

}  // namespace
