#pragma once
// The worker's rebuild: a scene file's text traced with the panel's field settings, as
// the tool traces a scene with its options written over the file's.

#include <cstdint>
#include <string>
#include <string_view>

#include "scene/scene_file.h"
#include "scene/scene_trace.h"
#include "web/page.h"

struct TraceOutcome {
  std::string error;  // the reader's one-line message; empty when the trace was made
  Trace scene;
};

// Share part of parts (TraceScenePart): the page's workers each trace one share of the lines
// and the page joins them in order.
TraceOutcome TraceWith(std::string_view text, const std::string& name, const FieldChoice& field,
                       int32_t part = 0, int32_t parts = 1);

// The line counts of a trace as JSON: {"points":N,"lines":N,"charge":N,"bound":N,
// "zeroField":N,"stepLimit":N}.
std::string TraceSummaryJson(const Trace& scene);
