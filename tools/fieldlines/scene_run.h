#pragma once
// `fieldlines trace|render|stats`: one pipeline for a scene file (--scene) and a program's
// scene (--program). The request becomes a job (MakeTraceJob, MakeProgramJob), the job's
// scene is traced once on every core (TraceScene), and the one trace gives the points, the
// picture (ScenePainter), the frames of a flight or the report (AnalyseTrace).

#include "request/trace_request.h"
#include "tools/fieldlines/options.h"

// The request's settings for the scene file (MakeTraceJob): render without a flight draws
// the one picture of the view.
TraceRequest TraceRequestOf(const ToolRequest& request);

// Carries out a parsed request. Returns the exit status: 0 done, 1 the
// result could not be made or written, 2 a bad file, flight path or combination (nothing
// written then), or a destination that is refused. Messages go to standard error, one line each.
int RunTraceRequest(const ToolRequest& request);
