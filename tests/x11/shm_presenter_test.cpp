// The shared-memory presenter on the test's private X server, with no toolkit: frames put
// into a plain window read back pixel for pixel, a frame put after a cursor set is held
// until the next one (or ShowHeld), the cursor goes where it is put, and a frame with its
// cursor capture allocates nothing; with Present, a frame waits for the one before it to be
// shown, the newest taking its place, while the blanks are notified on their own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/x11/shm_presenter.h"
#include "platform/x11/x_wire.h"
#include "testing/counting_allocator.h"
#include "tests/x11/x_client.h"

namespace {

constexpr int kW = 301;  // odd sizes: no row or column happens to line up
constexpr int kH = 203;
constexpr uint32_t kBackground = 0x123456;

// A pattern that differs in every byte from pixel to pixel and from seed to seed.
uint32_t PatternPixel(int x, int y, uint32_t seed) {
  uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ seed * 97u;
  v ^= v >> 13;
  return (v * 0x5bd1e995u) & 0xFFFFFFu;  // red, green, blue; the fourth byte 0
}

// w x h pixels of the pattern, rows `stride` pixels apart.
struct Picture {
  int W, H, Stride;
  std::vector<uint32_t> Pixels;
  Picture(int w, int h, uint32_t seed, int stride = 0)
      : W(w), H(h), Stride(stride > 0 ? stride : w), Pixels(size_t(Stride) * h) {
    Fill(seed);
  }
  void Fill(uint32_t seed) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < Stride; ++x) Pixels[size_t(y) * Stride + x] = PatternPixel(x, y, seed);
  }
  Image Rows() const {
    return {reinterpret_cast<RGBQUAD*>(const_cast<uint32_t*>(Pixels.data())), W, H, Stride};
  }
};

bool AnyServer(XWire&) { return true; }

// The presenter and a plain window of kW x kH, with a client to read the window back. The
// presenter puts frames straight into the window unless it is to use Present.
struct Rig {
  XClient Client;
  std::unique_ptr<ShmPresenter> Presenter;
  xcb_window_t Window = Client.MapWindow(20, 30, kW, kH, kBackground);
  const int Owner = 0;  // the picture's name for the presenter

  explicit Rig(bool present = false) : Presenter(ShmPresenter::Connect(AnyServer, present)) {}

  // Pixels of the window over w x h at (x, y) that differ from the expected ones.
  template <typename Expected>
  int64_t Mismatches(int x, int y, int w, int h, Expected expected) {
    const std::vector<uint32_t> shown =
        Client.Pixels(Window, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h));
    if (shown.size() != size_t(w) * h) return int64_t(w) * h;
    int64_t n = 0;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col)
        n += shown[size_t(row) * w + col] != expected(x + col, y + row);
    return n;
  }
  int64_t Shows(uint32_t seed) {
    return Mismatches(0, 0, kW, kH, [&](int x, int y) { return PatternPixel(x, y, seed); });
  }
  bool PutWhole(const Picture& p) {
    return Presenter->Put(&Owner, Window, 0, 0, kW, kH, p.Rows(), 0, 0);
  }
};

TEST(ShmPresenter, IsMadeOnTheXServer) {
  Rig rig;
  ASSERT_NE(rig.Presenter, nullptr);
  EXPECT_EQ(ShmPresenter::Connect([](XWire&) { return false; }, true), nullptr)
      << "made on a server the caller does not share";
}

TEST(ShmPresenter, PutsAFrameIntoTheWindowPixelForPixel) {
  Rig rig;
  ASSERT_NE(rig.Presenter, nullptr);
  for (uint32_t seed : {1u, 2u}) {
    const Picture picture(kW, kH, seed);
    ASSERT_TRUE(rig.PutWhole(picture));
    rig.Presenter->WaitForServer();
    EXPECT_EQ(rig.Shows(seed), 0) << "seed " << seed;
  }
  EXPECT_EQ(rig.Presenter->Puts(), 2);
  EXPECT_EQ(rig.Presenter->SegmentBytes(), uint64_t(kW) * kH * 4);
}

// A part of a source whose rows are longer than the part, put at a place of the window:
// only that rectangle changes.
TEST(ShmPresenter, PutsAPartOfTheSourceAtItsPlace) {
  Rig rig;
  ASSERT_NE(rig.Presenter, nullptr);
  const Picture source(64, 48, 3, 70);
  const int x = 5, y = 7, w = 40, h = 20, from_x = 11, from_y = 13;
  ASSERT_TRUE(
      rig.Presenter->Put(&rig.Owner, rig.Window, x, y, w, h, source.Rows(), from_x, from_y));
  rig.Presenter->WaitForServer();
  EXPECT_EQ(rig.Mismatches(0, 0, kW, kH,
                           [&](int px, int py) {
                             const bool inside = px >= x && px < x + w && py >= y && py < y + h;
                             return inside ? PatternPixel(px - x + from_x, py - y + from_y, 3)
                                           : kBackground;
                           }),
            0);
  EXPECT_EQ(rig.Presenter->SegmentBytes(), uint64_t(70) * 48 * 4) << "the whole source fits";
}

TEST(ShmPresenter, AFrameAfterACursorSetIsHeldUntilTheNext) {
  Rig rig;
  ASSERT_NE(rig.Presenter, nullptr);
  Picture picture(kW, kH, 4);
  ASSERT_TRUE(rig.PutWhole(picture));  // no cursor set before it: sent at once
  rig.Presenter->WaitForServer();
  ASSERT_EQ(rig.Shows(4), 0);

  rig.Presenter->SetCursorPos(100, 100);
  picture.Fill(5);
  ASSERT_TRUE(rig.PutWhole(picture));
  rig.Presenter->WaitForServer();  // what was sent is in the window: the held frame is not
  EXPECT_EQ(rig.Shows(4), 0) << "the frame was not held";
  rig.Presenter->SetCursorPos(100, 100);
  rig.Presenter->WaitForServer();
  EXPECT_EQ(rig.Shows(5), 0) << "the held frame was not shown after the cursor set";

  rig.Presenter->SetCursorPos(101, 100);
  picture.Fill(6);
  ASSERT_TRUE(rig.PutWhole(picture));
  rig.Presenter->ShowHeld();
  rig.Presenter->WaitForServer();
  EXPECT_EQ(rig.Shows(6), 0) << "ShowHeld did not show the held frame";
}

TEST(ShmPresenter, ForgetAndAnEmptyPutDropTheHeldFrame) {
  Rig rig;
  ASSERT_NE(rig.Presenter, nullptr);
  Picture picture(kW, kH, 7);
  ASSERT_TRUE(rig.PutWhole(picture));
  rig.Presenter->SetCursorPos(50, 60);
  picture.Fill(8);
  ASSERT_TRUE(rig.PutWhole(picture));  // held
  const int other = 0;
  rig.Presenter->Forget(&other);  // another picture's: the frame stays held
  rig.Presenter->Forget(&rig.Owner);
  rig.Presenter->SetCursorPos(50, 60);
  rig.Presenter->WaitForServer();
  EXPECT_EQ(rig.Shows(7), 0) << "a forgotten frame was shown";

  rig.Presenter->SetCursorPos(50, 61);
  ASSERT_TRUE(rig.PutWhole(picture));  // held
  EXPECT_TRUE(rig.Presenter->Put(&rig.Owner, rig.Window, 0, 0, 0, kH, picture.Rows(), 0, 0));
  rig.Presenter->ShowHeld();
  rig.Presenter->WaitForServer();
  EXPECT_EQ(rig.Shows(7), 0) << "the held frame survived an empty put of its picture";
}

TEST(ShmPresenter, AHeldFrameOfAnotherWindowIsShownBeforeTheNextPut) {
  Rig rig;
  ASSERT_NE(rig.Presenter, nullptr);
  const xcb_window_t second = rig.Client.MapWindow(340, 30, 50, 40, kBackground);
  const Picture big(kW, kH, 9), small(50, 40, 10);
  rig.Presenter->SetCursorPos(10, 10);
  ASSERT_TRUE(rig.PutWhole(big));  // held
  ASSERT_TRUE(rig.Presenter->Put(&rig.Owner, second, 0, 0, 50, 40, small.Rows(), 0, 0));
  rig.Presenter->WaitForServer();
  EXPECT_EQ(rig.Shows(9), 0) << "the held frame was lost";
  const std::vector<uint32_t> shown = rig.Client.Pixels(second, 0, 0, 50, 40);
  ASSERT_EQ(shown.size(), size_t(50 * 40));
  int64_t mismatches = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) mismatches += shown[size_t(y) * 50 + x] != PatternPixel(x, y, 10);
  EXPECT_EQ(mismatches, 0);
}

TEST(ShmPresenter, RefusesWhatItCannotShow) {
  Rig rig;
  ASSERT_NE(rig.Presenter, nullptr);
  const Picture picture(kW, kH, 11);
  const Image rows = picture.Rows();
  const Image none{nullptr, rows.w, rows.h, rows.stride};
  EXPECT_FALSE(rig.Presenter->Put(&rig.Owner, rig.Window, 0, 0, kW, kH, none, 0, 0));
  EXPECT_FALSE(rig.Presenter->Put(&rig.Owner, rig.Window, 0, 0, kW, kH, rows, 1, 0));
  EXPECT_FALSE(rig.Presenter->Put(&rig.Owner, rig.Window, 0, 0, kW, kH, rows, 0, 1));
  EXPECT_FALSE(rig.Presenter->Put(&rig.Owner, rig.Window, 0, 0, kW, kH, rows, -1, 0));
  EXPECT_FALSE(rig.Presenter->Put(&rig.Owner, rig.Window, 0, 0, 70000, 1, rows, 0, 0));
  const xcb_window_t input_only =
      rig.Client.MapWindow(0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_ONLY);  // no depth
  EXPECT_FALSE(rig.Presenter->Put(&rig.Owner, input_only, 0, 0, 10, 10, rows, 0, 0));
  EXPECT_EQ(rig.Presenter->Puts(), 0);
  EXPECT_EQ(rig.Mismatches(0, 0, kW, kH, [](int, int) { return kBackground; }), 0)
      << "something was put";
  EXPECT_TRUE(rig.PutWhole(picture)) << "a refusal broke the presenter";
}

TEST(ShmPresenter, PutsAndReadsTheCursorAsAnotherClientSeesIt) {
  Rig rig;
  ASSERT_NE(rig.Presenter, nullptr);
  for (auto [x, y] : {std::pair<int, int>{123, 45}, {0, 0}, {639, 359}, {123, 45}}) {
    rig.Presenter->SetCursorPos(x, y);
    int32_t rx = -1, ry = -1;
    rig.Presenter->CursorPos(rx, ry);
    EXPECT_EQ(rx, x);
    EXPECT_EQ(ry, y);
    EXPECT_EQ(rig.Client.Pointer(), std::make_pair(x, y));
  }
}

// What a tick asks of the presenter: the cursor read and put back, the frame put.
TEST(ShmPresenter, TheCursorCaptureAndTheFrameAllocateNothing) {
  Rig rig;
  ASSERT_NE(rig.Presenter, nullptr);
  Picture picture(kW, kH, 12);
  auto frame = [&](int i) {
    int32_t x = 0, y = 0;
    rig.Presenter->CursorPos(x, y);
    rig.Presenter->SetCursorPos(100 + i % 2, 100);
    picture.Pixels[0] = uint32_t(x);
    rig.PutWhole(picture);
  };
  for (int i = 0; i < 10; ++i) frame(i);
  const int64_t puts = rig.Presenter->Puts();
  // Every heap block counts, libxcb's among them (malloc), not only operator new's.
  const int64_t before = counting::ThisThreadHeapBlocks();
  for (int i = 0; i < 200; ++i) frame(i);
  EXPECT_EQ(counting::ThisThreadHeapBlocks() - before, 0);
  EXPECT_EQ(rig.Presenter->Puts(), puts + 200);
}

// Takes in what the server sends until the condition holds (or a generous limit).
template <typename Condition>
bool ReadUntil(ShmPresenter& presenter, Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    presenter.ReadArrived();
  }
  return condition();
}

TEST(ShmPresenterPresent, AFrameWaitsForTheOneBeforeAndTheNewestTakesItsPlace) {
  Rig rig(true);
  ASSERT_NE(rig.Presenter, nullptr);
  ASSERT_TRUE(rig.Presenter->Paced()) << "Xvfb has Present";
  ShmPresenter& p = *rig.Presenter;
  // Right after a blank, so that the frames below are made well before the next.
  p.NotifyNextBlank(rig.Window);
  ASSERT_TRUE(ReadUntil(p, [&] { return !p.BlankWaiting(); })) << "no blank was notified";
  const int64_t presented = p.Presented();
  for (uint32_t seed : {61u, 62u, 63u}) ASSERT_TRUE(rig.PutWhole(Picture(kW, kH, seed)));
  EXPECT_EQ(p.Presented(), presented + 1) << "a frame was presented before the one before it "
                                             "was shown";
  // A blank is notified whether the frame has been shown or not.
  p.NotifyNextBlank(rig.Window);
  EXPECT_TRUE(p.BlankWaiting());
  ASSERT_TRUE(ReadUntil(p, [&] { return !p.Waiting(); })) << "the frames were not all shown";
  EXPECT_FALSE(p.BlankWaiting());
  EXPECT_EQ(p.Presented(), presented + 2) << "the second frame was not replaced by the third";
  EXPECT_EQ(rig.Shows(63), 0);
}

}  // namespace
