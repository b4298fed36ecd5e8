// `fieldlines trace` writes a scene's points line by line as the lines are traced; the bytes
// must be those of the whole trace encoded at once, whatever the number of threads and the
// order in which the lines come in.

#include "tools/fieldlines/stream_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/point_formats.h"
#include "tests/tools/tool_run.h"
#include "tools/fieldlines/scene_run.h"

namespace {

struct StreamCase {
  const char* name;
  std::vector<std::string> args;  // after "trace", without --threads and --out
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

const std::string kScenes = FIELDLINES_SCENES_DIR;

const StreamCase kCases[] = {
    {"dipole_ply", {"--scene", kScenes + "/dipole.toml", "--format", "ply"}},
    {"dipole_csv", {"--scene", kScenes + "/dipole.toml", "--format", "csv"}},
    {"quadrupole_raw", {"--scene", kScenes + "/quadrupole.toml", "--format", "raw"}},
    {"ring_of_eight_ply", {"--scene", kScenes + "/ring_of_eight.toml", "--format", "ply"}},
    {"three_rings_euler_csv",
     {"--scene", kScenes + "/three_in_a_row.toml", "--seeding", "rings", "--integrator", "euler",
      "--format", "csv"}},
    {"flyview_a_ply", {"--program", "flyview-a", "--format", "ply"}},
    {"stereoview_csv", {"--program", "stereoview", "--format", "csv"}},
    {"flyview_c_raw", {"--program", "flyview-c", "--format", "raw"}},
};

// The whole trace, encoded at once as the tool encodes a trace it holds.
std::string WholeTrace(const ToolRequest& request, const TraceJob& job) {
  Trace trace;
  TraceScene(job.scene, 1, trace);
  if (request.format == OutputFormat::Raw) return EncodeRawPoints(trace.points);
  const bool csv = request.format == OutputFormat::Csv;
  if (job.program != nullptr)
    return csv ? EncodeCsvPoints(trace.points) : EncodePlyPoints(trace.points);
  return csv ? EncodeCsvScene(trace) : EncodePlyScene(trace);
}

TraceJob JobOf(const ToolRequest& request) {
  if (request.program != nullptr)
    return MakeProgramJob(*request.program, request.step, request.power, request.camera,
                          request.eyeDistance);
  SceneResult read = ReadSceneFile(request.sceneFile);
  std::variant<TraceJob, std::string> job =
      MakeTraceJob(TraceRequestOf(request), std::get<Scene>(std::move(read)));
  return std::get<TraceJob>(std::move(job));
}

class StreamTrace : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamTrace, WritesTheBytesOfTheWholeTraceOnAnyThreads) {
  std::vector<std::string> args{"trace"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  ParseOutcome parsed = ParseToolArguments(args);
  ASSERT_EQ(parsed.kind, ParseOutcome::Kind::Run) << parsed.text;
  const TraceJob job = JobOf(parsed.request);
  ASSERT_TRUE(StreamsPoints(parsed.request, job));
  const std::string whole = WholeTrace(parsed.request, job);

  ScratchDir dir;
  for (const int threads : {1, 3, 8}) {
    ToolRequest request = parsed.request;
    request.threads = threads;
    OutputFile out;
    std::string error;
    const std::string path = (dir / "points").string();
    ASSERT_TRUE(out.Open(path, error)) << error;
    size_t limited = 0, lines = 0;
    ASSERT_TRUE(StreamPoints(request, job, out, limited, lines, error)) << error;
    Trace counted;
    TraceScene(job.scene, 1, counted);
    EXPECT_EQ(lines, counted.lines.size());
    const std::string streamed = ReadFile(path);
    EXPECT_EQ(streamed.size(), whole.size()) << threads << " threads";
    EXPECT_TRUE(streamed == whole) << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamTrace, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                           return std::string(info.param.name);
                         });

// What is streamed and what goes through the whole trace: strength colours need every
// line's strengths first, and the other verbs the whole trace.
TEST(StreamTrace, OnlyPointsColouredByTheirChargesStream) {
  const auto streams = [](std::vector<std::string> args) {
    ParseOutcome parsed = ParseToolArguments(args);
    EXPECT_EQ(parsed.kind, ParseOutcome::Kind::Run) << parsed.text;
    return StreamsPoints(parsed.request, JobOf(parsed.request));
  };
  const std::string dipole = kScenes + "/dipole.toml";
  EXPECT_TRUE(streams({"trace", "--scene", dipole}));
  EXPECT_FALSE(streams({"trace", "--scene", dipole, "--colour", "strength"}));
  EXPECT_FALSE(streams({"stats", "--scene", dipole}));
  EXPECT_FALSE(streams({"trace", "--program", "flyview-d"}));  // the test curve
}

}  // namespace
