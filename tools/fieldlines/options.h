#pragma once
// The command line of the headless tool, turned into one request or one refusal.
//
//   fieldlines trace  (--program NAME | --scene FILE) [--step S] [--power P]
//                     [--format ply|csv|raw] [--out FILE]
//   fieldlines render (--program NAME | --scene FILE) [--size WxH] [--pos X,Y,Z]
//                     [--forward X,Y,Z | --look-at X,Y,Z] [--up X,Y,Z] [--view-distance V]
//                     [--ppu U] [--eye-distance E] [--step S] [--power P]
//                     [--format png|raw] [--out FILE]
//   fieldlines stats  (--program NAME | --scene FILE) [--step S] [--power P]
//                     [--format text|json] [--out FILE]
//
// With --scene, every verb also takes --integrator, --seeding, --lines, --bound, --colour
// and --threads, and render takes --renderer, --anaglyph, --swap-eyes and the flights
// (--path FILE or --orbit N, --frames FROM:TO, --fps F). With --program, every value left
// out is filled in from the program's start-up state, so the request is complete; with
// --scene, what is left out comes from the file once it is read (request/trace_request.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "geometry/camera.h"
#include "program_table/program_table.h"
#include "request/trace_request.h"
#include "scene/scene_file.h"
#include "tools/fieldlines/output_format.h"

// Frames FROM to TO - 1 of a flight; a side left out is the start or the end.
struct FrameRange {
  std::optional<int64_t> from, to;
};

// render of a scene along a flight: one picture per row of a path file, or an orbit.
struct FlightRequest {
  std::string pathFile;  // --path: a CSV file of camera rows
  int32_t orbit = 0;     // --orbit N: N frames on a circle
  FrameRange frames;
  double fps = 30;        // frames per second of an mp4
  bool fpsGiven = false;  // --fps given: a path's rows are resampled at that rate
  bool Any() const { return !pathFile.empty() || orbit > 0; }
};

struct ToolRequest {
  Verb verb = Verb::Trace;
  const ProgramVariant* program = nullptr;  // --program, or
  std::string sceneFile;                    // --scene
  OutputFormat format = OutputFormat::Raw;
  std::string out;  // empty: standard output ("-" on the command line)

  // --program: the settings the scene is built with.
  double step = 0;  // metres
  double power = 0;

  // render only.
  int32_t width = 1280;
  int32_t height = 720;
  ViewCamera camera;       // --program: updated, caches agree with the other fields
  double eyeDistance = 0;  // metres; --program: used by the stereo program only
  double pixelsPerUnit = 0;

  // --scene only.
  SceneSettings scene;
  int32_t threads = 0;  // 0: every core
  FlightRequest flight;
};

struct ParseOutcome {
  enum class Kind {
    Run,      // request is valid (and complete for --program)
    Help,     // text is the help (or the version) to print; exit status 0
    Refused,  // text is one line saying what is wrong; exit status 2
  };
  Kind kind = Kind::Refused;
  ToolRequest request;
  std::string text;
};

// Parses the arguments after the program name. Pure: no output, no exit, no file access,
// every failure comes back as a Refused outcome, so a fuzzer can call it on any input.
ParseOutcome ParseToolArguments(const std::vector<std::string>& args);

// "fieldlines 0.3.0": what --version prints.
std::string VersionText();

// The number parsers behind the options, for tests. Each accepts exactly the whole text:
// no blanks, no trailing characters, finite values only.
std::optional<double> ParseNumber(std::string_view text);
std::optional<Vector3> ParseVector(std::string_view text);  // "X,Y,Z"
struct PictureSize {
  int32_t w = 0;
  int32_t h = 0;
};
// "WxH" with whole numbers above 0 and a picture of at most kMaxPictureBytes.
std::optional<PictureSize> ParseSize(std::string_view text);
// "FROM:TO", "FROM:" or ":TO" with whole numbers, FROM below TO.
std::optional<FrameRange> ParseFrameRange(std::string_view text);

// The largest picture render makes: w * h * 4 bytes must fit a signed 32-bit count.
inline constexpr int64_t kMaxPictureBytes = INT32_MAX;
