// Fuzzes the X protocol client of our own connection (platform/x11/x_wire.h) with whatever a
// server could send: replies, events and errors with any sequence numbers and lengths, cut
// into reads of any size, and the end of the connection anywhere, from a made-up server on
// the other end of a socket pair (testing/socket_server.h).
//
// The input: from its end, the first request's sequence number, whether the server has
// MIT-SHM, the queries the client makes and the sizes of the pieces; from its front, the
// server's bytes.
//
// Checked: every query returns (the wire breaks at the end of the server's bytes at the
// latest); no request counts as carried out before it was sent; a request waited for counts
// as carried out; a broken wire stays broken and every query on it fails.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "platform/x11/x_wire.h"
#include "testing/socket_server.h"

namespace {

constexpr size_t kMaxServerBytes = 1 << 16;  // well within a socket's buffer
constexpr int kMaxQueries = 24;
constexpr int kMaxPieces = 16;

// One query of the client and its arguments.
struct Step {
  uint8_t Kind = 0;
  uint32_t A = 0, B = 0;
};

// Makes the query; false when it failed.
bool Query(XWire& wire, const Step& step) {
  const xcb_window_t root = 0x100;
  switch (step.Kind % 9) {
    case 0: {
      int16_t x = 0, y = 0;
      return wire.QueryPointer(root, x, y);
    }
    case 1: {
      uint8_t depth = 0;
      return wire.WindowDepth(step.A, depth);
    }
    case 2: return wire.ShmAttach(wire.NewId(), step.A);
    case 3: {
      const uint64_t mark = wire.Mark();
      CHECK(wire.Broken() || !wire.Done(mark));
      const bool done = wire.WaitFor(mark);
      CHECK(!done || wire.Done(mark));
      return done;
    }
    case 4: {  // a batch of round trips, waited for from the first
      const uint64_t first = wire.Mark();
      uint64_t last = first;
      for (uint32_t i = step.A % 40; i > 0; --i) last = wire.Mark();
      CHECK(wire.Broken() || !wire.Done(last));
      const bool done = wire.WaitFor(first);
      CHECK(!done || wire.Done(first));
      return done;
    }
    case 5: {  // names of up to 80 characters: longer than 64 are refused unasked
      const std::string name(step.A % 81, 'A');
      return wire.HasAtom(name.c_str(), step.B);
    }
    case 6:
      wire.WarpPointer(root, int16_t(step.A), int16_t(step.A >> 16));
      wire.Flush();
      return !wire.Broken();
    case 7: {  // requests without a reply, whose errors nobody waits for
      const uint32_t gc = wire.NewId();
      wire.CreateGc(gc, root, XCB_GC_GRAPHICS_EXPOSURES, 0);
      wire.ShmPutImage(root, gc, 16, 16, 0, 0, 24, step.A);
      wire.ShmDetach(step.B);
      wire.FreeGc(gc);
      wire.Flush();
      return !wire.Broken();
    }
    case 8: {  // a round trip left unanswered while the next one is waited for
      wire.Mark();
      return wire.WaitFor(wire.Mark());
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint64_t first =
      in.ConsumeBool() ? in.ConsumeIntegral<uint16_t>() : in.ConsumeIntegral<uint64_t>() >> 8;
  const uint8_t shm_opcode = in.ConsumeBool() ? 130 : 0;
  std::vector<Step> steps(size_t(in.ConsumeIntegralInRange(1, kMaxQueries)));
  for (Step& step : steps) {
    step.Kind = in.ConsumeIntegral<uint8_t>();
    step.A = in.ConsumeIntegral<uint32_t>();
    step.B = in.ConsumeIntegral<uint32_t>();
  }
  std::vector<size_t> pieces(size_t(in.ConsumeIntegralInRange(0, kMaxPieces)));
  for (size_t& p : pieces) p = in.ConsumeIntegralInRange<size_t>(1, 256);
  std::vector<uint8_t> bytes =
      in.ConsumeBytes<uint8_t>(std::min(in.remaining_bytes(), kMaxServerBytes));

  SocketServer server(std::move(bytes), std::move(pieces));
  std::unique_ptr<XWire> wire = server.Wire(first, shm_opcode);
  CHECK(wire != nullptr && wire->ShmOpcode() == shm_opcode && wire->ScreenCount() == 0);
  for (const Step& step : steps) {
    const bool was_broken = wire->Broken();
    const bool ok = Query(*wire, step);
    if (was_broken) CHECK(!ok && wire->Broken());
  }
  return 0;
}
