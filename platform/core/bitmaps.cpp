/*
 * Keeps bitmaps and device contexts in one process-wide table keyed by handle, and records the
 * code of the latest refusal. A selection is stored twice, as the context's current and as the
 * bitmap's selected_in, so a change to one side needs the other. A selected section must be
 * displaced from its context before DeleteBitmap accepts it. No call takes a lock, so callers on
 * several threads must serialise them.
 */
#include "platform/core/bitmaps.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>

namespace {

struct Bitmap {
  std::unique_ptr<uint8_t[]> bits;  // w * h * 4 bytes, rows top to bottom
  int32_t w = 0;
  int32_t h = 0;
  bool stock = false;   // a context's own bitmap: never deleted by DeleteBitmap
  HDC selected_in = 0;  // the context that holds it; 0 = none
};

// current is never 0: it starts as the stock handle and SelectBitmap replaces it only with a
// bitmap found in the table.
struct DeviceContext {
  HBITMAP stock = 0;
  HBITMAP current = 0;
};

struct Table {
  std::unordered_map<GdiHandle, Bitmap> bitmaps;
  std::unordered_map<GdiHandle, DeviceContext> contexts;
  GdiHandle next = 0x100;
  uint32_t last_error = kErrorSuccess;
  uint32_t creation_fault = 0;
  int32_t live_sections = 0;

  // Bitmaps and contexts share one number space, so a handle names at most one object. The loop
  // matters once next wraps round: it skips 0 and handles still in use.
  GdiHandle NewHandle() {
    while (next == 0 || bitmaps.count(next) || contexts.count(next)) ++next;
    return next++;
  }
};

Table& table() {
  static Table t;
  return t;
}

// The 0 returned serves callers both as the null handle and as false. Successful calls leave
// last_error alone.
uint32_t Fail(uint32_t code) {
  table().last_error = code;
  return 0;
}

// The byte count of a w x h section, or 0 when it does not fit the header's 32 bits.
uint64_t SectionBytes(int64_t w, int64_t h) {
  // Cannot wrap: the largest sides give (2^31 - 1) * 2^31 * 4 = 2^64 - 2^33. A 640 x 480 section
  // takes 1228800 bytes.
  const uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
  return bytes > std::numeric_limits<uint32_t>::max() ? 0 : bytes;
}

}  // namespace

HBITMAP CreateBitmapSection(HDC dc, const BitmapInfo& info, void** bits) {
  Table& t = table();
  if (bits) *bits = nullptr;
  const BitmapInfoHeader& hdr = info.bmiHeader;
  if (t.creation_fault != 0) return Fail(t.creation_fault);
  if (bits == nullptr || hdr.biSize != sizeof(BitmapInfoHeader) || hdr.biPlanes != 1 ||
      hdr.biBitCount != 32 || hdr.biCompression != 0)
    return Fail(kErrorInvalidParameter);
  // Only top-down sections: a negative height, and a positive width.
  const int64_t w = hdr.biWidth;
  // Widened before negating, since -INT32_MIN does not fit 32 bits.
  const int64_t h = -int64_t(hdr.biHeight);
  if (w <= 0 || h <= 0) return Fail(kErrorInvalidParameter);
  const uint64_t bytes = SectionBytes(w, h);
  if (bytes == 0) return Fail(kErrorNotEnoughMemory);

  Bitmap bitmap;
  bitmap.bits.reset(new (std::nothrow) uint8_t[bytes]());  // zero-filled
  if (!bitmap.bits) return Fail(kErrorNotEnoughMemory);
  // The byte limit keeps w * h below 2^30, so neither cast loses anything.
  bitmap.w = int32_t(w);
  bitmap.h = int32_t(h);
  const HBITMAP handle = t.NewHandle();
  *bits = bitmap.bits.get();
  // The move hands over the unique_ptr, not the pixels, so the address in *bits stays valid until
  // the bitmap is deleted.
  t.bitmaps.emplace(handle, std::move(bitmap));
  ++t.live_sections;
  return handle;
}

uint32_t LastBitmapError() { return table().last_error; }

bool DeleteBitmap(HBITMAP bitmap) {
  Table& t = table();
  auto it = t.bitmaps.find(bitmap);
  if (it == t.bitmaps.end() || it->second.stock) return Fail(kErrorInvalidHandle);
  if (it->second.selected_in != 0) return Fail(kErrorBusy);
  t.bitmaps.erase(it);
  --t.live_sections;
  return true;
}

GdiHandle SelectBitmap(HDC dc, GdiHandle bitmap) {
  Table& t = table();
  auto ctx = t.contexts.find(dc);
  auto bmp = t.bitmaps.find(bitmap);
  if (ctx == t.contexts.end() || bmp == t.bitmaps.end()) return Fail(kErrorInvalidHandle);
  // A bitmap is held by one context at a time.
  if (bmp->second.selected_in != 0 && bmp->second.selected_in != dc) return Fail(kErrorBusy);
  const HBITMAP displaced = ctx->second.current;
  // Cleared before the new link is set: when bitmap is already current, both are the same record,
  // which must end up with selected_in = dc.
  t.bitmaps.at(displaced).selected_in = 0;
  bmp->second.selected_in = dc;
  ctx->second.current = bitmap;
  return displaced;
}

HDC CreateDeviceContext() {
  Table& t = table();
  Bitmap stock;
  stock.bits.reset(new uint8_t[4]());  // one black pixel
  stock.w = 1;
  stock.h = 1;
  stock.stock = true;
  const HBITMAP stock_handle = t.NewHandle();
  t.bitmaps.emplace(stock_handle, std::move(stock));
  const HDC dc = t.NewHandle();
  t.contexts.emplace(dc, DeviceContext{stock_handle, stock_handle});
  t.bitmaps.at(stock_handle).selected_in = dc;
  return dc;
}

bool DeleteDeviceContext(HDC dc) {
  Table& t = table();
  auto ctx = t.contexts.find(dc);
  if (ctx == t.contexts.end()) return Fail(kErrorInvalidHandle);
  // If the context holds its own stock bitmap, this also makes the check below see it as free, so
  // no other holder is looked up.
  t.bitmaps.at(ctx->second.current).selected_in = 0;
  // The stock bitmap goes with its context, wherever it is selected now.
  auto stock = t.bitmaps.find(ctx->second.stock);
  if (stock->second.selected_in != 0) {
    DeviceContext& holder = t.contexts.at(stock->second.selected_in);
    holder.current = holder.stock;
    t.bitmaps.at(holder.stock).selected_in = stock->second.selected_in;
  }
  t.bitmaps.erase(stock);
  t.contexts.erase(ctx);
  return true;
}

HBITMAP CurrentBitmap(HDC dc) {
  const Table& t = table();
  auto ctx = t.contexts.find(dc);
  return ctx == t.contexts.end() ? 0 : ctx->second.current;
}

Image BitmapMemory(HBITMAP bitmap) {
  const Table& t = table();
  auto it = t.bitmaps.find(bitmap);
  if (it == t.bitmaps.end()) return {};
  // The address is that of the table's own pixels, which go when the bitmap is deleted.
  return PackedImage(reinterpret_cast<RGBQUAD*>(it->second.bits.get()), it->second.w, it->second.h);
}

int32_t LiveBitmapCount() { return table().live_sections; }
int32_t LiveDeviceContextCount() { return int32_t(table().contexts.size()); }

void SetBitmapCreationFault(uint32_t error_code) { table().creation_fault = error_code; }
