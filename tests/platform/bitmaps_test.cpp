/*
 * Checks how bitmaps and device contexts are created, selected and released, and which error each
 * refusal leaves behind. Each test creates a context, which comes holding an image of its own,
 * then makes 32-bit bitmaps and moves them in and out of it. A selected bitmap cannot be deleted,
 * so the tests first select another one or delete the context holding it. Live counts are compared
 * with a reading taken at the start of the test, so objects that exist already do not matter.
 */
#include "platform/core/bitmaps.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

BitmapInfo TopDown32(int32_t w, int32_t h) {
  BitmapInfo info;
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = w;
  // A negative biHeight means the top row comes first in memory. The sign is flipped here, so
  // passing h = -3 yields biHeight 3, a bottom-up picture.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  // The unsigned product wraps instead of overflowing: 65536 x 16384 x 4 is 2^32 and is stored as
  // 0, so the refusal expected for that size cannot be read from this field.
  info.bmiHeader.biSizeImage = uint32_t(w) * uint32_t(h) * 4;
  return info;
}

TEST(CreateBitmapSection, GivesZeroedTopDownMemory) {
  const HDC dc = CreateDeviceContext();
  const int32_t live = LiveBitmapCount();
  void* bits = nullptr;
  const HBITMAP bmp = CreateBitmapSection(dc, TopDown32(3, 2), &bits);
  ASSERT_NE(bmp, 0u);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(LiveBitmapCount(), live + 1);
  const Image mem = BitmapMemory(bmp);
  EXPECT_EQ(mem.pixels, bits);
  EXPECT_EQ(mem.w, 3);
  EXPECT_EQ(mem.h, 2);
  // 3 x 2 pixels of 4 bytes each make 24 bytes.
  const uint8_t zeros[24] = {};
  EXPECT_EQ(std::memcmp(bits, zeros, 24), 0);
  std::memset(bits, 0x5A, 24);  // the whole 24 bytes are ours
  EXPECT_TRUE(DeleteBitmap(bmp));
  EXPECT_EQ(LiveBitmapCount(), live);
  EXPECT_EQ(BitmapMemory(bmp).pixels, nullptr);
  DeleteDeviceContext(dc);
}

TEST(CreateBitmapSection, RefusesWithLastError) {
  struct Case {
    const char* what;
    BitmapInfo info;
    uint32_t error;
  };
  BitmapInfo bottom_up = TopDown32(4, 4);
  bottom_up.bmiHeader.biHeight = 4;
  BitmapInfo bits16 = TopDown32(4, 4);
  bits16.bmiHeader.biBitCount = 16;
  const Case cases[] = {
      {"zero width", TopDown32(0, 5), kErrorInvalidParameter},
      {"zero height", TopDown32(5, 0), kErrorInvalidParameter},
      {"negative width", TopDown32(-1, 5), kErrorInvalidParameter},
      {"negative height", TopDown32(5, -3), kErrorInvalidParameter},
      {"bottom-up rows", bottom_up, kErrorInvalidParameter},
      {"16 bits a pixel", bits16, kErrorInvalidParameter},
      {"byte count beyond 32 bits", TopDown32(65536, 16384), kErrorNotEnoughMemory},
      {"largest sizes", TopDown32(INT32_MAX, INT32_MAX), kErrorNotEnoughMemory},
  };
  const HDC dc = CreateDeviceContext();
  const int32_t live = LiveBitmapCount();
  for (const Case& c : cases) {
    // Starts as a non-null pointer, so finding null afterwards proves that the refused call
    // cleared it.
    void* bits = &bits;
    EXPECT_EQ(CreateBitmapSection(dc, c.info, &bits), 0u) << c.what;
    EXPECT_EQ(bits, nullptr) << c.what;
    EXPECT_EQ(LastBitmapError(), c.error) << c.what;
  }
  EXPECT_EQ(LiveBitmapCount(), live);
  DeleteDeviceContext(dc);
}

TEST(CreateBitmapSection, InjectedFaultRefusesEveryCreation) {
  const HDC dc = CreateDeviceContext();
  void* bits = nullptr;
  SetBitmapCreationFault(1450);
  EXPECT_EQ(CreateBitmapSection(dc, TopDown32(2, 2), &bits), 0u);
  EXPECT_EQ(LastBitmapError(), 1450u);
  // The fault stays in force until it is set back to 0; left on, it would also refuse the creation
  // below.
  SetBitmapCreationFault(0);
  const HBITMAP bmp = CreateBitmapSection(dc, TopDown32(2, 2), &bits);
  EXPECT_NE(bmp, 0u);
  DeleteBitmap(bmp);
  DeleteDeviceContext(dc);
}

TEST(SelectBitmap, ReturnsWhatItDisplaced) {
  const HDC dc = CreateDeviceContext();
  const HBITMAP stock = CurrentBitmap(dc);
  ASSERT_NE(stock, 0u);
  const Image own = BitmapMemory(stock);
  EXPECT_EQ(own.w, 1);  // the context's own image: one black pixel
  EXPECT_EQ(own.h, 1);
  void* bits = nullptr;
  const HBITMAP a = CreateBitmapSection(dc, TopDown32(2, 2), &bits);
  const HBITMAP b = CreateBitmapSection(dc, TopDown32(2, 2), &bits);
  EXPECT_EQ(SelectBitmap(dc, a), stock);
  EXPECT_EQ(CurrentBitmap(dc), a);
  EXPECT_EQ(SelectBitmap(dc, b), a);
  // Putting the context's own image back frees b, and a was displaced before it, so both can be
  // deleted at the end.
  EXPECT_EQ(SelectBitmap(dc, stock), b);
  EXPECT_EQ(CurrentBitmap(dc), stock);
  // Failures: unknown bitmap, unknown context; the context keeps what it holds.
  EXPECT_EQ(SelectBitmap(dc, 0), 0u);
  EXPECT_EQ(LastBitmapError(), kErrorInvalidHandle);
  EXPECT_EQ(SelectBitmap(0, a), 0u);
  EXPECT_EQ(CurrentBitmap(dc), stock);
  DeleteBitmap(a);
  DeleteBitmap(b);
  DeleteDeviceContext(dc);
}

TEST(SelectBitmap, OneContextHoldsABitmapAtATime) {
  const HDC dc1 = CreateDeviceContext();
  const HDC dc2 = CreateDeviceContext();
  const HBITMAP stock2 = CurrentBitmap(dc2);
  void* bits = nullptr;
  const HBITMAP a = CreateBitmapSection(dc1, TopDown32(2, 2), &bits);
  SelectBitmap(dc1, a);
  EXPECT_EQ(SelectBitmap(dc2, a), 0u);
  EXPECT_EQ(LastBitmapError(), kErrorBusy);
  EXPECT_EQ(CurrentBitmap(dc2), stock2);
  EXPECT_EQ(CurrentBitmap(dc1), a);
  DeleteDeviceContext(dc1);  // the bitmap it held stays alive, no longer selected
  EXPECT_NE(BitmapMemory(a).pixels, nullptr);
  // Getting stock2 back shows that the refused selection left dc2 unchanged, and that deleting dc1
  // released a for use elsewhere.
  EXPECT_EQ(SelectBitmap(dc2, a), stock2);
  SelectBitmap(dc2, stock2);
  EXPECT_TRUE(DeleteBitmap(a));
  DeleteDeviceContext(dc2);
}

TEST(DeleteBitmap, RefusesSelectedStockAndUnknown) {
  const HDC dc = CreateDeviceContext();
  const HBITMAP stock = CurrentBitmap(dc);
  void* bits = nullptr;
  const HBITMAP a = CreateBitmapSection(dc, TopDown32(2, 2), &bits);
  SelectBitmap(dc, a);
  EXPECT_FALSE(DeleteBitmap(a));
  EXPECT_EQ(LastBitmapError(), kErrorBusy);
  EXPECT_NE(BitmapMemory(a).pixels, nullptr);
  SelectBitmap(dc, stock);
  // The context's own image is refused as an invalid handle, not as busy, although it is selected
  // at this moment.
  EXPECT_FALSE(DeleteBitmap(stock));
  EXPECT_EQ(LastBitmapError(), kErrorInvalidHandle);
  EXPECT_TRUE(DeleteBitmap(a));
  EXPECT_FALSE(DeleteBitmap(a));  // already gone
  EXPECT_EQ(LastBitmapError(), kErrorInvalidHandle);
  DeleteDeviceContext(dc);
}

TEST(DeviceContext, LiveCountFollowsCreateAndDelete) {
  const int32_t live = LiveDeviceContextCount();
  const HDC dc = CreateDeviceContext();
  EXPECT_EQ(LiveDeviceContextCount(), live + 1);
  EXPECT_TRUE(DeleteDeviceContext(dc));
  // The second delete fails and must not lower the count again, which the last check would show as
  // one below the start.
  EXPECT_FALSE(DeleteDeviceContext(dc));
  EXPECT_EQ(CurrentBitmap(dc), 0u);
  EXPECT_EQ(LiveDeviceContextCount(), live);
}

}  // namespace
