#pragma once
// `fieldlines trace|render|stats --scene FILE`: reads the file, traces it once on every
// core and writes the points, the picture, the frames of a flight or the report.

#include "request/trace_request.h"
#include "tools/fieldlines/options.h"

// The request's settings for the scene file (MakeTraceJob): render without a flight draws
// the one picture of the view.
TraceRequest TraceRequestOf(const ToolRequest& request);

// Carries out a parsed request with a scene file. Returns the exit status: 0 done, 1 the
// result could not be made or written, 2 a bad file, flight path or combination (nothing
// written then). Messages go to standard error, one line each.
int RunTraceRequest(const ToolRequest& request);
