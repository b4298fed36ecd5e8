#pragma once
// Carries out one parsed request: builds the scene, encodes the result and writes it.

#include <string>

#include "tools/fieldlines/options.h"

// The bytes a request with --program produces (what goes to the file or standard output);
// warnings receives the lines to say on standard error (an empty picture, lines that ran to
// the step limit). On failure returns false with one line in error.
bool ProduceOutput(const ToolRequest& request, std::string& bytes, std::string& error,
                   std::vector<std::string>* warnings = nullptr);

// The whole tool: parse, produce, write. Returns the exit status: 0 done (help included),
// 1 the output could not be made or written, 2 bad arguments or a bad scene file (nothing
// written).
int RunTool(const std::vector<std::string>& args);
