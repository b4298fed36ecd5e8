// Our own X connection on the test's private X server: requests and replies over the
// socket keep their sequence numbers through errors and through the 16-bit wrap, and what
// it asks of the server is what another client's connection (Qt's, in the toolkit) sees.

#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/x11/x_wire.h"
#include "tests/x11/x_client.h"

namespace {

TEST(XWire, WarpsAndReadsThePointerAsAnotherClientSeesIt) {
  std::unique_ptr<XWire> wire = XWire::Connect();
  ASSERT_NE(wire, nullptr);
  XClient other;
  ASSERT_TRUE(other.Ok());
  const xcb_window_t root = wire->FirstScreen()->root;
  for (auto [x, y] : {std::pair<int16_t, int16_t>{10, 20}, {0, 0}, {639, 359}, {321, 7}}) {
    wire->WarpPointer(root, x, y);
    ASSERT_TRUE(wire->WaitFor(wire->Mark()));
    int16_t rx = -1, ry = -1;
    ASSERT_TRUE(wire->QueryPointer(root, rx, ry));
    EXPECT_EQ(rx, x);
    EXPECT_EQ(ry, y);
    EXPECT_EQ(other.Pointer(), std::make_pair(int(x), int(y)));
  }
}

TEST(XWire, CountsSequenceNumbersAcrossTheSixteenBitWrap) {
  std::unique_ptr<XWire> wire = XWire::Connect();
  ASSERT_NE(wire, nullptr);
  const xcb_window_t root = wire->FirstScreen()->root;
  uint64_t last = 0;
  for (int batch = 0; batch < 70; ++batch) {  // 70 000 round trips, in batches of 1000
    uint64_t first = wire->Mark();
    for (int i = 1; i < 1000; ++i) last = wire->Mark();
    EXPECT_FALSE(wire->Done(first)) << "answered before it was sent";
    ASSERT_TRUE(wire->WaitFor(last));
    EXPECT_TRUE(wire->Done(first));
  }
  EXPECT_FALSE(wire->Broken());
  wire->WarpPointer(root, 77, 66);
  int16_t x = 0, y = 0;
  ASSERT_TRUE(wire->QueryPointer(root, x, y));
  EXPECT_EQ(x, 77);
  EXPECT_EQ(y, 66);
}

TEST(XWire, AnErrorAnswersItsOwnRequestAndTheWireGoesOn) {
  std::unique_ptr<XWire> wire = XWire::Connect();
  ASSERT_NE(wire, nullptr);
  ASSERT_NE(wire->ShmOpcode(), 0);
  const xcb_window_t root = wire->FirstScreen()->root;
  uint8_t depth = 0;
  EXPECT_FALSE(wire->WindowDepth(0x1, depth));               // no such window
  EXPECT_FALSE(wire->ShmAttach(wire->NewId(), 0x7FFFFFF0));  // no such segment
  ASSERT_TRUE(wire->WindowDepth(root, depth));
  EXPECT_EQ(depth, wire->FirstScreen()->root_depth);
  // An error nobody waits for (a put into no window) is read and dropped on the way.
  wire->ShmPutImage(0x1, 0x1, 4, 4, 0, 0, 24, 0x1);
  int16_t x = 0, y = 0;
  EXPECT_TRUE(wire->QueryPointer(root, x, y));
  EXPECT_FALSE(wire->Broken());
}

TEST(XWire, FindsAnAtomOnlyWhereAnotherClientMadeIt) {
  std::unique_ptr<XWire> wire = XWire::Connect();
  ASSERT_NE(wire, nullptr);
  XClient other;
  const std::string name = "_FIELDLINES_WIRE_TEST_" + std::to_string(getpid());
  const xcb_atom_t atom = other.Intern(name);
  ASSERT_NE(atom, XCB_NONE);
  EXPECT_TRUE(wire->HasAtom(name.c_str(), atom));
  EXPECT_FALSE(wire->HasAtom(name.c_str(), atom + 1));
  EXPECT_FALSE(wire->HasAtom((name + "_never_made").c_str(), XCB_NONE));
}

TEST(XWire, ConnectsToNothingWhereNoServerListens) {
  const char* set = std::getenv("DISPLAY");
  ASSERT_NE(set, nullptr);
  const std::string display = set;
  setenv("DISPLAY", ":31999", 1);
  EXPECT_EQ(XWire::Connect(), nullptr);
  setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
