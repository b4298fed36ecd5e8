#pragma once
// The whole tool: the command line parsed, then the request carried out (scene_run.h).

#include <string>
#include <vector>

// The whole tool: parse, produce, write. Returns the exit status: 0 done (help included),
// 1 the output could not be made or written, 2 bad arguments or a bad scene file (nothing
// written).
int RunTool(const std::vector<std::string>& args);
