/*
 * Takes a PixelSurface through its life: creation with pixel data mapped over the bitmap's memory,
 * selection into a device context, restoring the displaced bitmap, and deletion. The fixture gives
 * a test its own context and records bitmap and descriptor counts beforehand, so leaks show as a
 * difference. A selected surface must pass through DIBRestoreReplaced before DIBDelete or a second
 * DIBCreate32 accepts it, which is why the tests clean up in that order. Refusals are checked for
 * their error and for the state they leave. The last test checks PixelRay, which needs no context.
 */
#include "viewer/pixel_surface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "expect_error.h"
#include "geometry/camera.h"

namespace {

// Raised under the source DIBDelete, also when the call was DIBCreate32 over a selected surface.
constexpr const char* kRestoreFirst =
    "The object that was replaced by this DIB should be restored.";

// A device context for the duration of a test, with leak checks at the end.
struct SurfaceTest : ::testing::Test {
  // Members initialise in declaration order, so dc must stay first: stock reads the bitmap a fresh
  // context holds, and live is counted once that context exists.
  HDC dc = CreateDeviceContext();
  HBITMAP stock = CurrentBitmap(dc);
  int32_t live = LiveBitmapCount();
  int32_t slots_in_use = AryDescriptorSlotsInUse();
  void TearDown() override {
    DeleteDeviceContext(dc);
    // Runs even after a failed ASSERT has ended a test early; otherwise a fault still set would
    // make creations in later tests fail.
    SetBitmapCreationFault(0);
  }
};

using DIBCreate32Test = SurfaceTest;
using DIBDeleteTest = SurfaceTest;
using DIBSelectTest = SurfaceTest;
using DIBRestoreReplacedTest = SurfaceTest;

TEST_F(DIBCreate32Test, MapsDataTopDownOverTheBitmapMemory) {
  PixelSurface s;
  DIBCreate32(3, 2, s, dc);
  ASSERT_NE(s.hDIB, 0u);
  EXPECT_EQ(s.w, 3);
  EXPECT_EQ(s.h, 2);
  EXPECT_EQ(s.hObjectReplaced, 0u);
  // UBound gives the last index, not a count: width 3 ends at 2 in dimension 1, height 2 ends at 1
  // in dimension 2.
  EXPECT_EQ(AryDims(AryPtr(s.Data)), 2);
  EXPECT_EQ(s.Data.UBound(1), 2);
  EXPECT_EQ(s.Data.UBound(2), 1);
  const Image mem = BitmapMemory(s.hDIB);
  ASSERT_EQ(mem.w, 3);
  ASSERT_EQ(mem.h, 2);
  auto* bytes = reinterpret_cast<const uint8_t*>(mem.pixels);
  // These addresses fix the layout at 4 bytes a pixel with no gap between rows: x = 2 lies at byte
  // 8, and the second row starts at 3 * 4 = 12.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&s.Data(0, 0)), bytes);       // top-left
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&s.Data(2, 0)), bytes + 8);   // bytes 8 to 11
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&s.Data(0, 1)), bytes + 12);  // second row
  s.Data(2, 1) = {1, 2, 3, 4};
  // Pixel (2, 1) starts at 12 + 8 = 20. Reading the write back through the bitmap's own memory
  // proves that Data is a view of it and not a copy.
  EXPECT_EQ(bytes[20], 1);  // blue, green, red, fourth byte
  EXPECT_EQ(bytes[23], 4);
  DIBDelete(s);
}

TEST_F(DIBCreate32Test, OverACreatedSurfaceFreesTheOldOne) {
  PixelSurface s;
  DIBCreate32(3, 2, s, dc);
  // Saved because the next call overwrites s.hDIB, and the old handle is needed to see that its
  // memory is gone.
  const HBITMAP old = s.hDIB;
  DIBCreate32(5, 4, s, dc);
  EXPECT_NE(s.hDIB, 0u);
  EXPECT_EQ(BitmapMemory(old).pixels, nullptr);
  EXPECT_EQ(LiveBitmapCount(), live + 1);
  EXPECT_EQ(s.w, 5);
  EXPECT_EQ(s.Data.UBound(1), 4);
  EXPECT_EQ(s.Data.UBound(2), 3);
  EXPECT_EQ(AryDescriptorSlotsInUse(), slots_in_use + 1);
  DIBDelete(s);
}

TEST_F(DIBCreate32Test, OverASelectedSurfaceRaisesAndKeepsIt) {
  PixelSurface s;
  DIBCreate32(3, 2, s, dc);
  DIBSelect(s, dc);
  const PixelSurface before = s;
  // The old surface is freed first, so the refusal comes from DIBDelete, before the new size or
  // bitmap is stored.
  EXPECT_RUNTIME_ERROR(DIBCreate32(8, 8, s, dc), 1111, "DIBDelete", kRestoreFirst);
  EXPECT_EQ(s.hDIB, before.hDIB);
  EXPECT_EQ(s.w, 3);
  EXPECT_EQ(s.Data.Descriptor, before.Data.Descriptor);
  EXPECT_EQ(s.hObjectReplaced, stock);
  EXPECT_EQ(CurrentBitmap(dc), s.hDIB);
  DIBRestoreReplaced(s, dc);
  DIBDelete(s);
}

TEST_F(DIBCreate32Test, RefusalLeavesTheSurfaceEmptyAndNamesTheCode) {
  struct Case {
    int32_t w, h;
    uint32_t fault;
    const char* message;
  };
  // The first four rows fail on their size alone, with no fault set. INT32_MIN gives different
  // codes as width and as height; its negation does not fit in int32_t. The last two have a valid
  // size, so their code must come from the injected fault.
  const Case cases[] = {
      {0, 10, 0, "Cannot create DIB section. GetLastError = 87."},
      {10, -1, 0, "Cannot create DIB section. GetLastError = 87."},
      {1, INT32_MIN, 0, "Cannot create DIB section. GetLastError = 8."},
      {INT32_MIN, 1, 0, "Cannot create DIB section. GetLastError = 87."},
      {4, 4, 8, "Cannot create DIB section. GetLastError = 8."},
      {4, 4, 1450, "Cannot create DIB section. GetLastError = 1450."},
  };
  for (const Case& c : cases) {
    PixelSurface s;
    DIBCreate32(2, 2, s, dc);  // an existing surface is freed before the attempt
    // Set after the 2 by 2 creation, which has to succeed, and cleared again before the next round
    // creates its own.
    SetBitmapCreationFault(c.fault);
    EXPECT_RUNTIME_ERROR(DIBCreate32(c.w, c.h, s, dc), 1111, "DIBCreate32", c.message);
    SetBitmapCreationFault(0);
    EXPECT_EQ(s.hDIB, 0u);
    EXPECT_EQ(s.w, 0);
    EXPECT_EQ(s.h, 0);
    EXPECT_EQ(AryDims(AryPtr(s.Data)), 0);
    EXPECT_EQ(LiveBitmapCount(), live);
  }
}

TEST_F(DIBDeleteTest, EmptySurfaceDoesNothing) {
  PixelSurface s;
  DIBDelete(s);
  DIBDelete(s);
  EXPECT_EQ(s.hDIB, 0u);
  EXPECT_EQ(AryDims(AryPtr(s.Data)), 0);
}

TEST_F(DIBDeleteTest, FreesAndUnmaps) {
  PixelSurface s;
  DIBCreate32(4, 3, s, dc);
  DIBDelete(s);
  EXPECT_EQ(s.hDIB, 0u);
  EXPECT_EQ(s.w, 0);
  EXPECT_EQ(s.h, 0);
  EXPECT_EQ(s.Data.Descriptor, nullptr);
  EXPECT_EQ(LiveBitmapCount(), live);
  EXPECT_EQ(AryDescriptorSlotsInUse(), slots_in_use);
}

TEST_F(DIBDeleteTest, SelectedSurfaceRaisesAndChangesNothing) {
  PixelSurface s;
  DIBCreate32(4, 3, s, dc);
  DIBSelect(s, dc);
  EXPECT_RUNTIME_ERROR(DIBDelete(s), 1111, "DIBDelete", kRestoreFirst);
  EXPECT_EQ(s.w, 4);
  EXPECT_EQ(AryDims(AryPtr(s.Data)), 2);
  DIBRestoreReplaced(s, dc);
  DIBDelete(s);
}

TEST_F(DIBDeleteTest, RefusedDeletionRaisesAndChangesNothing) {
  // A bitwise copy whose owner has selected the bitmap where the copy cannot see it.
  PixelSurface owner;
  DIBCreate32(4, 3, owner, dc);
  // Copied before the selection, so its hObjectReplaced is still 0. That gets it past the check
  // for a displaced object, and the refusal comes from the deletion itself, with a different
  // message.
  PixelSurface copy = owner;
  DIBSelect(owner, dc);
  EXPECT_RUNTIME_ERROR(DIBDelete(copy), 1111, "DIBDelete",
                       "There is an object and it might be selected into a DC. Cannot delete it.");
  EXPECT_EQ(copy.hDIB, owner.hDIB);
  EXPECT_EQ(copy.Data.Descriptor, owner.Data.Descriptor);
  EXPECT_EQ(AryDims(AryPtr(owner.Data)), 2);
  DIBRestoreReplaced(owner, dc);
  // One deletion serves both records, since copy names the same bitmap and descriptor.
  DIBDelete(owner);
}

TEST_F(DIBSelectTest, EmptySurfaceRaises1111) {
  PixelSurface s;
  EXPECT_RUNTIME_ERROR(DIBSelect(s, dc), 1111, "DIBSelect", "DIB is empty.");
  EXPECT_EQ(CurrentBitmap(dc), stock);
}

TEST_F(DIBSelectTest, KeepsWhatTheSurfaceDisplaced) {
  PixelSurface s;
  DIBCreate32(4, 3, s, dc);
  DIBSelect(s, dc);
  EXPECT_EQ(s.hObjectReplaced, stock);
  EXPECT_EQ(CurrentBitmap(dc), s.hDIB);
  DIBRestoreReplaced(s, dc);
  // Zero marks the surface as no longer selected, which lets DIBDelete accept it.
  EXPECT_EQ(s.hObjectReplaced, 0u);
  EXPECT_EQ(CurrentBitmap(dc), stock);
  DIBDelete(s);
  EXPECT_EQ(LiveBitmapCount(), live);
}

TEST_F(DIBRestoreReplacedTest, NothingToRestoreRaises) {
  PixelSurface s;
  EXPECT_RUNTIME_ERROR(DIBRestoreReplaced(s, dc), 1111, "DIBRestoreReplaced",
                       "There's no object to restore.");
  DIBCreate32(2, 2, s, dc);
  DIBSelect(s, dc);
  DIBRestoreReplaced(s, dc);
  // The first refusal was for a surface never selected; this one shows that a restore cannot be
  // repeated.
  EXPECT_RUNTIME_ERROR(DIBRestoreReplaced(s, dc), 1111, "DIBRestoreReplaced",
                       "There's no object to restore.");
  DIBDelete(s);
}

TEST_F(DIBRestoreReplacedTest, WrongContextIsLeftAsItWas) {
  const HDC other = CreateDeviceContext();
  const HBITMAP other_stock = CurrentBitmap(other);
  PixelSurface s;
  DIBCreate32(2, 2, s, dc);
  DIBSelect(s, dc);
  EXPECT_RUNTIME_ERROR(DIBRestoreReplaced(s, other), 1111, "DIBRestoreReplaced",
                       "Incorrect hDC. This DIB is not selected into it.");
  EXPECT_EQ(CurrentBitmap(other), other_stock);
  EXPECT_EQ(CurrentBitmap(dc), s.hDIB);
  EXPECT_EQ(s.hObjectReplaced, stock);
  // Another surface selected in the other context stays there too.
  PixelSurface t;
  DIBCreate32(2, 2, t, other);
  DIBSelect(t, other);
  EXPECT_RUNTIME_ERROR(DIBRestoreReplaced(s, other), 1111, "DIBRestoreReplaced",
                       "Incorrect hDC. This DIB is not selected into it.");
  EXPECT_EQ(CurrentBitmap(other), t.hDIB);
  DIBRestoreReplaced(t, other);
  DIBDelete(t);
  DIBRestoreReplaced(s, dc);
  DIBDelete(s);
  // TearDown deletes dc alone, so the second context is released here, after its own bitmap is
  // back in it.
  DeleteDeviceContext(other);
  EXPECT_EQ(LiveBitmapCount(), live);
}

TEST(PixelRay, UsesThePictureSize) {
  ViewCamera cam;
  cam.Forward = {1, 0, 0};
  cam.Up = {0, 0, 1};
  cam.ViewDistance = 0.125;
  cam.PixelsPerUnit = 4000;
  CameraUpdate(cam);
  const int32_t w = 641, h = 480;
  // Integer halves of 641 and 480 are 320 and 240, so this pixel's ray is Forward times
  // ViewDistance.
  const Vector3 centre = PixelRay(w, h, 320, 240, cam);
  EXPECT_EQ(centre.x, 0.125);
  EXPECT_EQ(centre.y, 0);
  EXPECT_EQ(centre.z, 0);
  // One column right and two rows up from the centre; z grows as the row number falls.
  const Vector3 off = PixelRay(w, h, 321, 238, cam);
  EXPECT_EQ(off.y, -1.0 / 4000);  // one pixel right is -y
  EXPECT_EQ(off.z, 2.0 / 4000);
}

}  // namespace
