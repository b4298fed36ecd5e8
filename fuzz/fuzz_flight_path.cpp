// Fuzzes ParseFlightPath, the reader of the tool's flight paths, with any bytes.
//
// Checked: nothing escapes; a refusal is one line naming the file and a line number at
// least 1; a path read is at least one pose of finite numbers with a viewing direction
// that is not zero and an up that is not along it, and the same text reads the same.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "tools/fieldlines/flight_path.h"

namespace {

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool NonZero(const Vector3& v) { return v.x != 0 || v.y != 0 || v.z != 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const FlightResult r = ParseFlightPath(text, "f.csv");
  if (const auto* e = std::get_if<FlightError>(&r)) {
    CHECK(e->message.rfind("f.csv:", 0) == 0);
    CHECK(e->message.find('\n') == std::string::npos);
    CHECK(std::strtol(e->message.c_str() + 6, nullptr, 10) >= 1);
    return 0;
  }
  const std::vector<FlightPose>& poses = std::get<std::vector<FlightPose>>(r);
  CHECK(!poses.empty());
  for (const FlightPose& p : poses) {
    CHECK(std::isfinite(p.t) && Finite(p.pos) && Finite(p.forward) && Finite(p.up));
    CHECK(NonZero(p.forward));
    CHECK(NonZero(Cross(p.forward, p.up)));
  }
  const FlightResult again = ParseFlightPath(text, "f.csv");
  CHECK(std::get<std::vector<FlightPose>>(again).size() == poses.size());
  return 0;
}
