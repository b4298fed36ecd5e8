#pragma once
// The outputs of a scene for teaching: the square-on view of a plane scene, equipotentials,
// arrows, paper, the vector figures, and the point lists that carry the equipotentials and
// the lines' direction. The scene's other outputs keep their own path (scene_run.cpp).

#include <string>

#include "request/trace_request.h"
#include "scene/scene_trace.h"
#include "tools/fieldlines/options.h"

// Whether render needs this path: a plane to frame, equipotentials, arrows, a paper other
// than black, or a vector figure.
bool NeedsTeachingRender(const ToolRequest& request, const TraceJob& job);

// The picture or figure in the request's format; empty when it cannot be encoded.
std::string TeachingRender(const ToolRequest& request, const TraceJob& job, const Trace& scene);

// Whether trace writes the teaching point lists (PLY and CSV; raw keeps the points alone).
bool NeedsTeachingTrace(const ToolRequest& request, const TraceJob& job);

std::string TeachingTrace(const ToolRequest& request, const TraceJob& job, const Trace& scene);
