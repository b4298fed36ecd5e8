// Fuzzes ParseToolArguments, the command line of the headless tool, with any argument
// vector: words drawn mostly from the tool's own vocabulary (verbs, options, program and
// format names, numbers, vectors and sizes at and beyond their limits) glued together in
// any order, "--name=value" forms and arbitrary bytes included.
//
// Checked: nothing escapes; a refusal is one non-empty line; help is non-empty text; the
// same arguments give the same outcome; a request to run is valid (a known program, a
// format of its verb, finite settings, a positive picture that fits 2^31 - 1 bytes, a
// finite camera with a non-zero ViewDistance) and comes back bit for bit from the
// arguments that spell it out.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "program_table/start_state.h"
#include "tools/fieldlines/options.h"

namespace {

constexpr std::string_view kWords[] = {
    // verbs and options
    "trace", "render", "stats", "help", "--program", "--step", "--power", "--format", "--out",
    "--size", "--pos", "--forward", "--up", "--view-distance", "--ppu", "--eye-distance", "--help",
    "-h", "--help-all", "--", "-", "--program=", "--step=", "--size=", "--pos=", "--unknown", "-x",
    "---program",
    // programs and formats
    "stereoview", "flyview-a", "flyview-b", "flyview-c", "flyview-d", "flyview-e", "flyview-f",
    "flyview-g", "FLYVIEW-A", "", "ply", "csv", "raw", "png", "text", "json", "PNG",
    // numbers
    "0", "-0", "1", "0.5", "-0.5", "0.01", "8", "1e-300", "5e-324", "1e308",
    "1.7976931348623157e308", "1e309", "-1e309", "inf", "-inf", "nan", "NaN", "+1", "0x10", "1.",
    ".", ".5", "1e", "1e+", " 1", "1 ", "1,5", "2147483647", "2147483648", "-2147483648",
    // vectors
    "1,0,0", "0,0,1", "0,0,0", "1,2", "1,2,3,4", ",,", "1,,2", "nan,0,0", "1e308,1e308,1e308",
    "-1e308,0,1e308", "5e-324,5e-324,0", "1,0,0 ",
    // sizes
    "1x1", "0x1", "1x0", "-1x5", "1280x720", "65536x65536", "46341x46341", "46340x46340",
    "32768x16383", "32768x16384", "2147483647x1", "536870911x1", "536870912x1", "x", "1x", "x1",
    "1X1", "1x1x1", " 1x1", "1x1 ", "+1x1", "0x10x10",
    // files
    "out.png", "-", "/dev/null", "a b", "out.PLY", "x.svg", "f%05d.png", "f%d%d.png", "v.mp4",
    // scene files and flights
    "--scene", "s.toml", "--look-at", "--colour", "strength", "charges", "--renderer", "pixels",
    "--anaglyph", "--swap-eyes", "--threads", "--orbit", "--path", "p.csv", "--frames", "1:3", ":2",
    "3:3", "--integrator", "rk4", "--seeding", "rings", "--lines", "--bound", "--version"};

constexpr std::string_view kOptions[] = {
    "--program", "--step",    "--power", "--format",        "--out",    "--size",
    "--pos",     "--forward", "--up",    "--view-distance", "--ppu",    "--eye-distance",
    "--scene",   "--look-at", "--orbit", "--frames",        "--threads"};

std::string ConsumeArgument(FuzzedDataProvider& in) {
  const uint8_t selector = in.ConsumeIntegral<uint8_t>();
  if (selector < 176) return std::string(in.PickValueInArray(kWords));
  if (selector < 224) {
    // An option glued to its value.
    std::string word(in.PickValueInArray(kWords));
    word += '=';
    word += in.PickValueInArray(kWords);
    return word;
  }
  return in.ConsumeRandomLengthString(40);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

bool SameBits(const Vector3& a, const Vector3& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The shortest text that reads back as exactly this double.
std::string Spell(double v) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
  CHECK(result.ec == std::errc());
  return std::string(buffer.data(), result.ptr);
}

std::string Spell(const Vector3& v) { return Spell(v.x) + "," + Spell(v.y) + "," + Spell(v.z); }

const char* VerbName(Verb verb) {
  switch (verb) {
    case Verb::Trace: return "trace";
    case Verb::Render: return "render";
    case Verb::Stats: return "stats";
  }
  std::abort();
}

const char* FormatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::Raw: return "raw";
    case OutputFormat::Ply: return "ply";
    case OutputFormat::Csv: return "csv";
    case OutputFormat::Png: return "png";
    case OutputFormat::Text: return "text";
    case OutputFormat::Json: return "json";
    case OutputFormat::Mp4: return "mp4";
  }
  std::abort();
}

bool FormatOfVerb(Verb verb, OutputFormat format) {
  switch (verb) {
    case Verb::Trace:
      return format == OutputFormat::Ply || format == OutputFormat::Csv ||
             format == OutputFormat::Raw;
    case Verb::Render: return format == OutputFormat::Png || format == OutputFormat::Raw;
    case Verb::Stats: return format == OutputFormat::Text || format == OutputFormat::Json;
  }
  return false;
}

bool KnownProgram(const ProgramVariant* program) {
  for (const ProgramVariant* v : kAllPrograms)
    if (v == program) return true;
  return false;
}

// A request on a scene file: the file is named, no program is, the values given are in
// range; the rest waits for the file.
void CheckValidSceneRequest(const ToolRequest& req) {
  CHECK(req.program == nullptr);
  CHECK(FormatOfVerb(req.verb, req.format) ||
        (req.format == OutputFormat::Mp4 && req.verb == Verb::Render && req.flight.Any()));
  CHECK(!req.scene.step || *req.scene.step > 0);
  CHECK(req.threads >= 0);
  if (req.verb != Verb::Render) return;
  CHECK(std::isfinite(req.pixelsPerUnit) && req.pixelsPerUnit > 0);
  CHECK(!req.flight.Any() || !req.out.empty());
}

void CheckValidRequest(const ToolRequest& req) {
  if (!req.sceneFile.empty()) return CheckValidSceneRequest(req);
  CHECK(KnownProgram(req.program));
  CHECK(FormatOfVerb(req.verb, req.format));
  CHECK(std::isfinite(req.step) && std::isfinite(req.power));
  CHECK(req.step > 0 || SameBits(req.step, StartupSettingsFor(*req.program).IntegStep));
  if (req.verb != Verb::Render) return;
  CHECK(req.width > 0 && req.height > 0);
  CHECK(int64_t(req.width) * int64_t(req.height) * 4 <= kMaxPictureBytes);
  CHECK(std::isfinite(req.eyeDistance));
  const ViewCamera& cam = req.camera;
  CHECK(Finite(cam.Position));
  CHECK(cam.Right.x != 0 || cam.Right.y != 0 || cam.Right.z != 0);  // the screen has axes
  CHECK(std::isfinite(cam.ViewDistance) && cam.ViewDistance != 0);
  CHECK(std::isfinite(cam.PixelsPerUnit) && cam.PixelsPerUnit > 0 && cam.ViewDistance > 0);
}

// The arguments that spell out a request in full, "--name=value" throughout so that no
// value can pass for an option.
std::vector<std::string> SpellRequest(const ToolRequest& req) {
  std::vector<std::string> args = {
      VerbName(req.verb), "--program=" + std::string(req.program->Name),
      "--power=" + Spell(req.power), std::string("--format=") + FormatName(req.format)};
  // A program that traces no lines has step 0 by default, which cannot be typed.
  if (req.step > 0) args.push_back("--step=" + Spell(req.step));
  if (!req.out.empty()) args.push_back("--out=" + req.out);
  if (req.verb == Verb::Render) {
    args.push_back("--size=" + std::to_string(req.width) + "x" + std::to_string(req.height));
    args.push_back("--pos=" + Spell(req.camera.Position));
    args.push_back("--view-distance=" + Spell(req.camera.ViewDistance));
    args.push_back("--ppu=" + Spell(req.camera.PixelsPerUnit));
    args.push_back("--eye-distance=" + Spell(req.eyeDistance));
  }
  return args;
}

void CheckSameRequest(const ToolRequest& a, const ToolRequest& b) {
  CHECK(a.verb == b.verb && a.program == b.program && a.format == b.format && a.out == b.out);
  CHECK(SameBits(a.step, b.step) && SameBits(a.power, b.power));
  if (a.verb != Verb::Render) return;
  CHECK(a.width == b.width && a.height == b.height);
  CHECK(SameBits(a.eyeDistance, b.eyeDistance));
  CHECK(SameBits(a.camera.Position, b.camera.Position));
  CHECK(SameBits(a.camera.ViewDistance, b.camera.ViewDistance));
  CHECK(SameBits(a.camera.PixelsPerUnit, b.camera.PixelsPerUnit));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::string> args;
  // Half of the inputs begin as a request does: a verb and a program.
  if (in.ConsumeBool()) {
    constexpr std::string_view kVerbs[] = {"trace", "render", "stats"};
    args.emplace_back(in.PickValueInArray(kVerbs));
    args.emplace_back("--program");
    args.emplace_back(in.PickValueInArray(kAllPrograms)->Name);
  }
  // Then mostly options with a value each, now and then any word.
  const size_t count = in.ConsumeIntegralInRange<size_t>(0, 8);
  for (size_t k = 0; k < count; ++k) {
    const uint8_t shape = in.ConsumeIntegral<uint8_t>();
    if (shape < 160) {
      const std::string option(in.PickValueInArray(kOptions));
      const std::string value(in.PickValueInArray(kWords));
      if (shape < 128) {
        args.push_back(option);
        args.push_back(value);
      } else {
        args.push_back(option + "=" + value);
      }
    } else {
      args.push_back(ConsumeArgument(in));
    }
  }

  const ParseOutcome outcome = ParseToolArguments(args);
  const ParseOutcome again = ParseToolArguments(args);
  CHECK(again.kind == outcome.kind && again.text == outcome.text);

  switch (outcome.kind) {
    case ParseOutcome::Kind::Refused:
      CHECK(!outcome.text.empty());
      CHECK(outcome.text.find('\n') == std::string::npos);
      break;
    case ParseOutcome::Kind::Help: CHECK(!outcome.text.empty()); break;
    case ParseOutcome::Kind::Run: {
      CheckValidRequest(outcome.request);
      if (!outcome.request.sceneFile.empty()) break;  // its values are the file's to fill in
      const ParseOutcome spelled = ParseToolArguments(SpellRequest(outcome.request));
      CHECK(spelled.kind == ParseOutcome::Kind::Run);
      CheckSameRequest(spelled.request, outcome.request);
      break;
    }
  }
  return 0;
}
