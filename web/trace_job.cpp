#include "web/trace_job.h"

#include <cstdint>

TraceOutcome TraceWith(std::string_view text, const std::string& name, const FieldChoice& field) {
  TraceOutcome outcome;
  SceneResult result = ParseSceneText(text, name);
  if (const SceneError* error = std::get_if<SceneError>(&result)) {
    outcome.error = error->Describe();
    return outcome;
  }
  SceneSpec& spec = std::get<SceneSpec>(result);
  spec.field.step = field.step;
  spec.field.power = field.power;
  spec.field.lines = field.lines;
  spec.field.colour = field.colour;
  // One thread: the page's worker is itself the thread beside the page.
  TraceScene(spec, 1, outcome.scene);
  if (field.colour == LineColouring::Strength) ColourByStrength(outcome.scene);
  return outcome;
}

std::string TraceSummaryJson(const TracedScene& scene) {
  int64_t ends[4] = {0, 0, 0, 0};
  for (const TracedLine& line : scene.lines) ++ends[int(line.end)];
  return "{\"points\":" + std::to_string(scene.points.size()) +
         ",\"lines\":" + std::to_string(scene.lines.size()) +
         ",\"charge\":" + std::to_string(ends[int(LineEnd::Charge)]) +
         ",\"zeroField\":" + std::to_string(ends[int(LineEnd::ZeroField)]) +
         ",\"bound\":" + std::to_string(ends[int(LineEnd::Bound)]) +
         ",\"stepLimit\":" + std::to_string(ends[int(LineEnd::StepLimit)]) + "}";
}
