#pragma once
// The workers' traces: a scene file's text traced with the field settings of an order of
// the explorer, as the tool traces a scene with its options written over the file's. The
// page sends each worker the file's text and the order's settings as a short text.

#include <cstdint>
#include <string>
#include <string_view>

#include "scene/scene_file.h"
#include "scene/scene_trace.h"

// The field settings of a scene to trace: "step=S&power=P&lines=N&integrator=I&seeding=D
// &colour=C", and "&bound=B" where it has a bound; every number read back as the same double.
std::string OrderSettings(const FieldSettings& field);

struct TraceOutcome {
  std::string error;  // the reader's one-line message; empty when the trace was made
  Trace scene;
};

// Share part of parts (TraceScenePart) of the file's scene with settings written over it.
TraceOutcome TraceWith(std::string_view text, const std::string& name, std::string_view settings,
                       int32_t part = 0, int32_t parts = 1);

// The line counts of a trace as JSON: {"points":N,"lines":N,"charge":N,"bound":N,
// "zeroField":N,"stepLimit":N}.
std::string TraceSummaryJson(const Trace& scene);
