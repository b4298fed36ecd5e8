// Fuzzes the charge-file readers: the first byte picks PQR or CSV and the room for charges,
// the rest is the file's text. A refusal must name a line and a column within the text and
// be one line; the charges read must meet the scene's rules of strength and coordinate, in
// the order of their lines, no more than the room allows.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "scene/charge_file.h"
#include "scene/scene_file.h"
#include "scene/scene_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ChargeFileSettings settings;
  settings.format = (data[0] & 1) != 0 ? ChargeFormat::Csv : ChargeFormat::Pqr;
  settings.scale = DefaultChargeScale(settings.format);
  const size_t room = (data[0] & 2) != 0 ? 3 : size_t(kMaxSceneCharges);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  int64_t lines = 1;
  for (char c : text) lines += c == '\n';

  const ChargeFileResult result = ParseChargeText(text, settings, room);
  if (const auto* bad = std::get_if<ChargeFileProblem>(&result)) {
    CHECK(bad->line >= 1 && bad->line <= lines);
    CHECK(bad->column >= 1 && size_t(bad->column) <= text.size() + 1);
    CHECK(!bad->message.empty());
    CHECK(bad->message.find('\n') == std::string::npos);
    return 0;
  }
  const auto& records = std::get<std::vector<ChargeRecord>>(result);
  CHECK(records.size() <= room);
  int64_t last = 0;
  for (const ChargeRecord& r : records) {
    CHECK(r.line > last && r.line <= lines);
    last = r.line;
    CHECK(r.column >= 1);
    CHECK(!StrengthProblem(r.charge.Charge).has_value());
    for (double c : {r.charge.Position.x, r.charge.Position.y, r.charge.Position.z})
      CHECK(std::isfinite(c) && !CoordinateProblem(c).has_value());
  }
  return 0;
}
