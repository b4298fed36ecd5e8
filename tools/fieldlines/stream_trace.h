#pragma once
// `fieldlines trace` of a heavy scene without holding the scene: each line is encoded on the
// thread that traced it and written to the output in line order (formats/ordered_lines.h),
// so that the encoding runs on every core and the writing alongside the tracing. The bytes
// are those of the whole trace encoded at once.

#include <cstddef>
#include <string>

#include "formats/output_file.h"
#include "request/trace_request.h"
#include "tools/fieldlines/options.h"

// Whether the request's points can be written line by line: the points of a traced scene
// (no test curve) coloured by their charges, with no rows of a teaching figure.
bool StreamsPoints(const ToolRequest& request, const TraceJob& job);

// Traces the job's scene on the request's threads and writes its points to out, then
// commits it. limited: the lines that ran to the step limit; total: all the lines. On
// failure sets error to one line. Memory running out is thrown (std::bad_alloc).
bool StreamPoints(const ToolRequest& request, const TraceJob& job, OutputFile& out, size_t& limited,
                  size_t& total, std::string& error);
