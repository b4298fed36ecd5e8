/*
 * Turns field settings into text and back, and traces one share of a scene with them.
 * OrderSettings writes the keys that TraceWith looks for, so a key renamed or added in one must
 * change in the other. TraceWith parses the scene, lays the settings over a request, builds the
 * job and traces it; a failure in parsing or job building returns early with its message and an
 * untouched trace. No state is kept between calls.
 */
#include "web/trace_job.h"

#include <algorithm>
#include <cmath>

#include "explorer/view_link.h"
#include "request/trace_request.h"
#include "request/view_command.h"
#include "scene/scene_names.h"

namespace {

template <typename E, size_t N>
std::optional<E> Named(const std::pair<std::string_view, E> (&table)[N], std::string_view name) {
  for (const auto& [n, value] : table)
    if (n == name) return value;
  return std::nullopt;
}

}  // namespace

std::string OrderSettings(const FieldSettings& field) {
  std::string text = "step=" + ExactNumber(field.step) + "&power=" + ExactNumber(field.power) +
                     "&lines=" + std::to_string(field.lines) +
                     "&integrator=" + std::string(IntegratorName(field.integrator)) +
                     "&seeding=" + std::string(SeedingName(field.seeding)) +
                     "&colour=" + std::string(LineColouringName(field.colour));
  // An infinite or NaN bound is left out, so the reading side finds no bound key and leaves that
  // option unset.
  if (std::isfinite(field.bound)) text += "&bound=" + ExactNumber(field.bound);
  return text;
}

TraceOutcome TraceWith(std::string_view text, const std::string& name, std::string_view settings,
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
  SceneSettings& o = request.scene;
  // Keys that match no name below are passed over. A number that doesn't parse leaves its option
  // as it was, while a name missing from its table assigns an empty optional.
  for (const auto& [key, value] : FragmentPairs(settings)) {
    const std::optional<double> number = FragmentNumber(value);
    if (key == "step" && number) o.step = *number;
    if (key == "power" && number) o.power = *number;
    if (key == "lines" && number) o.lines = int32_t(*number);
    if (key == "bound" && number) o.bound = *number;
    if (key == "integrator") o.integrator = Named(kIntegrators, value);
    if (key == "seeding") o.seeding = Named(kSeedings, value);
    if (key == "colour") o.colour = Named(kColourings, value);
  }
  // The scene is moved out of result here, so result must not be read afterwards.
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
  // Indexed by the value of LineEnd, so its enumerators must stay within 0 to 3; a fifth kind of
  // end needs a larger array.
  int64_t ends[4] = {0, 0, 0, 0};
  for (const TracedLine& line : scene.lines) ++ends[int(line.end)];
  return "{\"points\":" + std::to_string(scene.points.size()) +
         ",\"lines\":" + std::to_string(scene.lines.size()) +
         ",\"charge\":" + std::to_string(ends[int(LineEnd::Charge)]) +
         ",\"zeroField\":" + std::to_string(ends[int(LineEnd::ZeroField)]) +
         ",\"bound\":" + std::to_string(ends[int(LineEnd::Bound)]) +
         ",\"stepLimit\":" + std::to_string(ends[int(LineEnd::StepLimit)]) + "}";
}
