#include "tools/fieldlines/run_tool.h"

#include <cstdio>

#include "base/error.h"
#include "base/one_line.h"
#include "formats/picture_formats.h"
#include "formats/point_formats.h"
#include "program_table/start_state.h"
#include "scene/tracer.h"
#include "tools/fieldlines/output.h"
#include "tools/fieldlines/render_picture.h"
#include "tools/fieldlines/scene_painter.h"
#include "tools/fieldlines/scene_run.h"
#include "tools/fieldlines/trace_stats.h"

namespace {

void WarnStepLimit(const ProgramVariant& program, const ToolRequest& request,
                   std::vector<std::string>* warnings) {
  if (warnings == nullptr) return;
  const int limited = CountStepLimitLines(program, request.step, request.power);
  if (limited > 0)
    warnings->push_back("warning: " + std::to_string(limited) + " lines ran to the step limit (" +
                        std::to_string(kTraceStepLimit) +
                        " steps); a longer --step ends them sooner");
}

}  // namespace

bool ProduceOutput(const ToolRequest& request, std::string& bytes, std::string& error,
                   std::vector<std::string>* warnings) {
  const ProgramVariant& program = *request.program;
  try {
    switch (request.verb) {
      case Verb::Trace:
      case Verb::Render: {
        PointArray points;
        ChargeArray charges;
        BuildScene(program, request.step, request.power, points, charges);
        WarnStepLimit(program, request, warnings);
        if (request.verb == Verb::Trace) {
          bytes = request.format == OutputFormat::Csv   ? EncodeCsvPoints(points)
                  : request.format == OutputFormat::Raw ? EncodeRawPoints(points)
                                                        : EncodePlyPoints(points);
          return true;
        }
        const ImageBuffer picture = RenderPicture(
            program, points, request.camera, request.eyeDistance, request.width, request.height);
        if (warnings && IsEmptyPicture(picture))
          warnings->push_back("warning: the picture is empty: nothing of the scene is in view");
        bytes = request.format == OutputFormat::Raw ? EncodeRawPicture(picture.View())
                                                    : EncodePngPicture(picture.View());
        if (bytes.empty()) {
          error = "cannot encode the picture as PNG";
          return false;
        }
        return true;
      }
      case Verb::Stats: {
        const SceneStats stats = AnalyseScene(program, request.step, request.power);
        bytes =
            request.format == OutputFormat::Json ? FormatStatsJson(stats) : FormatStatsText(stats);
        return true;
      }
    }
  } catch (const RuntimeError& e) {
    error = "error " + std::to_string(e.Number) + " in " + e.Source + ": " + e.Message;
  } catch (const std::bad_alloc&) {
    error = "not enough memory";
  }
  return false;
}

int RunTool(const std::vector<std::string>& args) {
  const ParseOutcome parsed = ParseToolArguments(args);
  switch (parsed.kind) {
    case ParseOutcome::Kind::Help: std::fputs(parsed.text.c_str(), stdout); return 0;
    case ParseOutcome::Kind::Refused:
      std::fprintf(stderr, "%s\n", OneLine(parsed.text).c_str());
      return 2;
    case ParseOutcome::Kind::Run: break;
  }
  const ToolRequest& request = parsed.request;
  if (!request.sceneFile.empty()) return RunTraceRequest(request);

  // The destination is opened before the work, so that it is refused at once.
  std::string bytes, error;
  OutputFile out;
  switch (OpenOutput(out, request.out, InfoOf(request.format).binary, error)) {
    case Opened::Ok: break;
    case Opened::Refused:
      std::fprintf(stderr, "fieldlines: %s\n", OneLine(error).c_str());
      return 2;
    case Opened::Failed: std::fprintf(stderr, "fieldlines: %s\n", OneLine(error).c_str()); return 1;
  }
  std::vector<std::string> warnings;
  const bool made = ProduceOutput(request, bytes, error, &warnings);
  for (const std::string& w : warnings)
    std::fprintf(stderr, "fieldlines: %s\n", OneLine(w).c_str());
  if (!made || !out.WriteAndCommit(bytes, error)) {
    std::fprintf(stderr, "fieldlines: %s\n", OneLine(error).c_str());
    return 1;
  }
  return 0;
}
