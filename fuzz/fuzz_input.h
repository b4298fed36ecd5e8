#pragma once
// Helpers shared by the fuzz targets: numbers drawn from the fuzzer's bytes with a strong
// bias towards the values that break arithmetic (zeros, infinities, NaN, extremes,
// subnormals, values at the edges of the ranges the code tests against).

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>

#include "base/message_box.h"
#include "base/records.h"

namespace fuzz {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline constexpr double kSpecialDoubles[] = {0.0,
                                             -0.0,
                                             1.0,
                                             -1.0,
                                             2.0,
                                             0.5,
                                             0.001,
                                             0.00099999999999999,
                                             0.01,
                                             0.125,
                                             10.0,
                                             560.0,
                                             1e-300,
                                             -1e-300,
                                             5e-324,
                                             2.2250738585072014e-308,
                                             1e300,
                                             -1e300,
                                             std::numeric_limits<double>::max(),
                                             std::numeric_limits<double>::lowest(),
                                             kInf,
                                             -kInf,
                                             kNaN,
                                             -kNaN,
                                             2147483647.0,
                                             2147483648.0,
                                             -2147483648.0,
                                             -2147483649.0,
                                             4294967296.0,
                                             9.2233720368547758e18,
                                             -9.2233720368547758e18,
                                             3779.527587890625,
                                             4000.0,
                                             4001.0};

// A double: a special value, a moderate one, or any bit pattern.
inline double ConsumeDouble(FuzzedDataProvider& in) {
  const uint8_t selector = in.ConsumeIntegral<uint8_t>();
  if (selector < 96) return kSpecialDoubles[selector % std::size(kSpecialDoubles)];
  if (selector < 192) return in.ConsumeFloatingPointInRange<double>(-16.0, 16.0);
  return std::bit_cast<double>(in.ConsumeIntegral<uint64_t>());
}

inline Vector3 ConsumeVector(FuzzedDataProvider& in) {
  Vector3 v;
  v.x = ConsumeDouble(in);
  v.y = ConsumeDouble(in);
  v.z = ConsumeDouble(in);
  return v;
}

inline RGBQUAD ConsumeColour(FuzzedDataProvider& in) {
  RGBQUAD c;
  c.rgbBlue = in.ConsumeIntegral<uint8_t>();
  c.rgbGreen = in.ConsumeIntegral<uint8_t>();
  c.rgbRed = in.ConsumeIntegral<uint8_t>();
  c.rgbAlpha = in.ConsumeIntegral<uint8_t>();
  return c;
}

// Swallows message boxes so that a run prints only what the fuzzer says.
struct SilentMessageBoxHost final : MessageBoxHost {
  int32_t shown = 0;
  void ShowMessageBox(std::string_view, std::string_view) override { ++shown; }
};

}  // namespace fuzz
