/*
 * Maps the parser's outcome to an exit status: help goes to standard output with 0, a refusal to
 * standard error with 2, and a runnable request returns its own status.
 */
#include "tools/fieldlines/run_tool.h"

#include <cstdio>

#include "base/one_line.h"
#include "tools/fieldlines/scene_run.h"

int RunTool(const std::vector<std::string>& args) {
  const ParseOutcome parsed = ParseToolArguments(args);
  switch (parsed.kind) {
    case ParseOutcome::Kind::Help: std::fputs(parsed.text.c_str(), stdout); return 0;
    case ParseOutcome::Kind::Refused:
      std::fprintf(stderr, "%s\n", OneLine(parsed.text).c_str());
      return 2;
    case ParseOutcome::Kind::Run: break;
  }
  return RunTraceRequest(parsed.request);
}
