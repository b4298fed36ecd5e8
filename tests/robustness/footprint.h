#pragma once
// What a program holds at a moment: heap bytes (through the counting allocator), bitmaps,
// device contexts and array descriptor slots in use.

#include <cstdint>
#include <ostream>

#include "platform/core/bitmaps.h"
#include "testing/counting_allocator.h"
#include "viewer/array_view.h"

struct Footprint {
  int64_t Bytes = 0;
  int32_t Bitmaps = 0;
  int32_t Contexts = 0;
  int32_t Slots = 0;
  bool operator==(const Footprint&) const = default;
};

inline Footprint Now() {
  return {counting::LiveBytes(), LiveBitmapCount(), LiveDeviceContextCount(),
          AryDescriptorSlotsInUse()};
}

inline void PrintTo(const Footprint& f, std::ostream* os) {
  *os << f.Bytes << " bytes, " << f.Bitmaps << " bitmaps, " << f.Contexts << " contexts, "
      << f.Slots << " slots";
}
