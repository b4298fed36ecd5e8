// Fuzzes the scene reader: any bytes as the text of a scene file. A refusal must name a
// place in the text (or none) and be one line; a scene that is read must meet every rule
// of SceneProblem, and tracing it (with a step long enough to keep each input quick) must
// give finite points laid out as the markers, then the lines one after another.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"
#include "scene/tracer.h"

namespace {

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SceneResult result = ParseSceneText(text, "fuzz.toml");
  if (const auto* e = std::get_if<SceneError>(&result)) {
    CHECK(e->line >= 1 && e->column >= 1);
    CHECK(!e->message.empty());
    CHECK(e->Describe().find('\n') == std::string::npos);
    return 0;
  }
  Scene& setup = std::get<Scene>(result);
  CHECK(!SceneProblem(setup).has_value());
  CHECK(!setup.charges.empty());

  // Few lines of few points: a long step and a near bound keep one input fast.
  setup.field.step = std::max(setup.field.step, 0.05);
  setup.field.bound = std::min(setup.field.bound, 2.0);
  setup.field.lines = std::min(setup.field.lines, 4);
  if (SceneProblem(setup).has_value()) return 0;  // charges within the longer step
  Trace traced;
  CHECK(TraceScene(setup, 2, traced));
  CHECK(traced.points.size() == traced.lineOf.size());
  CHECK(traced.points.size() == traced.strength.size());
  size_t next = setup.charges.size();
  for (size_t n = 0; n < traced.lines.size(); ++n) {
    const TracedLine& line = traced.lines[n];
    CHECK(line.first == next);
    CHECK(line.count <= size_t(kTraceStepLimit) + 1);
    CHECK(line.end != LineEnd::Charge ||
          (line.endCharge >= 0 && size_t(line.endCharge) < setup.charges.size()));
    next += line.count;
  }
  CHECK(next == traced.points.size());
  for (size_t i = 0; i < traced.points.size(); ++i) {
    CHECK(Finite(traced.points[i].Position));
    CHECK(traced.strength[i] >= 0);
  }
  return 0;
}
