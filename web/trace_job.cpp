#include "web/trace_job.h"

#include <algorithm>
#include <cstdint>

#include "request/trace_request.h"

TraceOutcome TraceWith(std::string_view text, const std::string& name, const FieldChoice& field,
                       int32_t part, int32_t parts) {
  TraceOutcome outcome;
  SceneResult result = ParseSceneText(text, name);
  if (const SceneError* error = std::get_if<SceneError>(&result)) {
    outcome.error = error->Describe();
    return outcome;
  }
  // The settings written over the file's as the tool writes its options over them.
  TraceRequest request;
  request.sceneFile = name;
  request.scene.step = field.step;
  request.scene.power = field.power;
  request.scene.lines = field.lines;
  request.scene.colour = field.colour;
  std::variant<TraceJob, std::string> job =
      MakeTraceJob(request, std::move(std::get<Scene>(result)));
  if (const std::string* problem = std::get_if<std::string>(&job)) {
    outcome.error = *problem;
    return outcome;
  }
  // One thread: the worker is itself one of the threads beside the page.
  TraceScenePart(std::get<TraceJob>(job).scene, size_t(part), size_t(std::max(parts, 1)), 1,
                 outcome.scene);
  return outcome;
}

std::string TraceSummaryJson(const Trace& scene) {
  int64_t ends[4] = {0, 0, 0, 0};
  for (const TracedLine& line : scene.lines) ++ends[int(line.end)];
  return "{\"points\":" + std::to_string(scene.points.size()) +
         ",\"lines\":" + std::to_string(scene.lines.size()) +
         ",\"charge\":" + std::to_string(ends[int(LineEnd::Charge)]) +
         ",\"zeroField\":" + std::to_string(ends[int(LineEnd::ZeroField)]) +
         ",\"bound\":" + std::to_string(ends[int(LineEnd::Bound)]) +
         ",\"stepLimit\":" + std::to_string(ends[int(LineEnd::StepLimit)]) + "}";
}
