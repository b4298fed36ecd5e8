#include "tools/fieldlines/run_tool.h"

#include <cstdio>

#include "base/error.h"
#include "tools/fieldlines/output.h"
#include "tools/fieldlines/point_formats.h"
#include "tools/fieldlines/render_picture.h"
#include "tools/fieldlines/trace_stats.h"
#include "viewer/startup_state.h"

bool ProduceOutput(const ToolRequest& request, std::string& bytes, std::string& error) {
  const ProgramVariant& program = *request.program;
  try {
    switch (request.verb) {
      case Verb::Trace:
      case Verb::Render: {
        PointArray points;
        ChargeArray charges;
        BuildScene(program, request.step, request.power, points, charges);
        if (request.verb == Verb::Trace) {
          bytes = request.format == OutputFormat::Csv   ? EncodeCsvPoints(points)
                  : request.format == OutputFormat::Raw ? EncodeRawPoints(points)
                                                        : EncodePlyPoints(points);
          return true;
        }
        const Picture picture = RenderPicture(program, points, request.camera, request.eyeDistance,
                                              request.width, request.height);
        bytes = request.format == OutputFormat::Raw ? EncodeRawPicture(picture)
                                                    : EncodePngPicture(picture);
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
    case ParseOutcome::Kind::Refused: std::fprintf(stderr, "%s\n", parsed.text.c_str()); return 2;
    case ParseOutcome::Kind::Run: break;
  }
  std::string bytes, error;
  if (!ProduceOutput(parsed.request, bytes, error) ||
      !WriteOutput(parsed.request.out, bytes, error)) {
    std::fprintf(stderr, "fieldlines: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
