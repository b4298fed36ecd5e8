#pragma once
// The command line of the headless tool, turned into one request or one refusal.
//
//   fieldlines trace  --program NAME [--step S] [--power P] [--format ply|csv|raw] [--out FILE]
//   fieldlines render --program NAME [--size WxH] [--pos X,Y,Z] [--forward X,Y,Z] [--up X,Y,Z]
//                     [--view-distance V] [--ppu U] [--eye-distance E] [--step S] [--power P]
//                     [--format png|raw] [--out FILE]
//   fieldlines stats  --program NAME [--step S] [--power P] [--format text|json] [--out FILE]
//
// Every value left out is filled in from the program's start-up state, so a request is
// complete and needs no further look-up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "geometry/camera.h"
#include "viewer/program_variant.h"

enum class Verb { Trace, Render, Stats };

enum class OutputFormat {
  Raw,   // trace: 28 bytes a point; render: 4 bytes a pixel
  Ply,   // trace
  Csv,   // trace
  Png,   // render
  Text,  // stats
  Json,  // stats
};

struct ToolRequest {
  Verb verb = Verb::Trace;
  const ProgramVariant* program = nullptr;
  OutputFormat format = OutputFormat::Raw;
  std::string out;  // empty: standard output

  // trace, render, stats: the settings the scene is built with.
  double step = 0;  // metres
  double power = 0;

  // render only.
  int32_t width = 1280;
  int32_t height = 720;
  ViewCamera camera;       // updated: caches agree with the other fields
  double eyeDistance = 0;  // metres; used by the stereo program only
};

struct ParseOutcome {
  enum class Kind {
    Run,      // request is complete and valid
    Help,     // text is the help to print; exit status 0
    Refused,  // text is one line saying what is wrong; exit status 2
  };
  Kind kind = Kind::Refused;
  ToolRequest request;
  std::string text;
};

// Parses the arguments after the program name. Pure: no output, no exit, no file access,
// every failure comes back as a Refused outcome, so a fuzzer can call it on any input.
ParseOutcome ParseToolArguments(const std::vector<std::string>& args);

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

// The largest picture render makes: w * h * 4 bytes must fit a signed 32-bit count.
inline constexpr int64_t kMaxPictureBytes = INT32_MAX;
