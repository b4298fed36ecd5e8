#include "tools/fieldlines/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <system_error>

#include <CLI/CLI.hpp>

#include "viewer/startup_state.h"

std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<Vector3> ParseVector(std::string_view text) {
  double c[3];
  for (int k = 0; k < 3; ++k) {
    const size_t comma = text.find(',');
    if ((k < 2) != (comma != std::string_view::npos)) return std::nullopt;
    const std::optional<double> v = ParseNumber(text.substr(0, comma));
    if (!v) return std::nullopt;
    c[k] = *v;
    if (k < 2) text.remove_prefix(comma + 1);
  }
  return Vector3{c[0], c[1], c[2]};
}

namespace {

std::optional<int32_t> ParseWhole(std::string_view text) {
  int32_t value = 0;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, value);
  if (ec != std::errc() || end != last || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PictureSize> ParseSize(std::string_view text) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int32_t> w = ParseWhole(text.substr(0, x));
  const std::optional<int32_t> h = ParseWhole(text.substr(x + 1));
  if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
  if (int64_t(*w) * int64_t(*h) * 4 > kMaxPictureBytes) return std::nullopt;
  return PictureSize{*w, *h};
}

namespace {

// A refusal: one line, no trailing newline, whatever the text it came from.
ParseOutcome Refuse(std::string message) {
  std::replace(message.begin(), message.end(), '\n', ' ');
  while (!message.empty() && message.back() == ' ') message.pop_back();
  ParseOutcome outcome;
  outcome.kind = ParseOutcome::Kind::Refused;
  outcome.text = "fieldlines: " + message;
  return outcome;
}

std::string ProgramNames() {
  std::string names;
  for (const ProgramVariant* v : kAllPrograms) {
    if (!names.empty()) names += ", ";
    names += v->Name;
  }
  return names;
}

struct FormatName {
  std::string_view name;
  OutputFormat format;
};
constexpr FormatName kTraceFormats[] = {
    {"ply", OutputFormat::Ply}, {"csv", OutputFormat::Csv}, {"raw", OutputFormat::Raw}};
constexpr FormatName kRenderFormats[] = {{"png", OutputFormat::Png}, {"raw", OutputFormat::Raw}};
constexpr FormatName kStatsFormats[] = {{"text", OutputFormat::Text}, {"json", OutputFormat::Json}};

std::span<const FormatName> FormatsOf(Verb verb) {
  switch (verb) {
    case Verb::Trace: return kTraceFormats;
    case Verb::Render: return kRenderFormats;
    case Verb::Stats: return kStatsFormats;
  }
  return kTraceFormats;
}

// What was typed for each option; an absent option stays nullopt.
struct RawOptions {
  std::optional<std::string> program, step, power, format, out;
  std::optional<std::string> size, pos, forward, up, viewDistance, ppu, eyeDistance;
};

// Adds an option that keeps its text as typed; the values are checked afterwards so that
// every refusal names its option in the same way.
void AddText(CLI::App* verb, const std::string& name, std::optional<std::string>& slot,
             const std::string& help) {
  verb->add_option_function<std::string>(
      name, [&slot](const std::string& text) { slot = text; }, help);
}

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every field, the cached ones included, so that the projection sees only finite numbers.
bool FiniteCamera(const ViewCamera& c) {
  return Finite(c.Position) && Finite(c.Forward) && Finite(c.Up) && Finite(c.Right) &&
         std::isfinite(c.ViewDistance) && Finite(c.DepthAxis) && Finite(c.ScreenRight) &&
         Finite(c.ScreenUp) && std::isfinite(c.PixelsPerUnit);
}

// Checks every value typed and fills in the rest from the program's start-up state.
ParseOutcome ResolveRequest(Verb verb, const RawOptions& raw) {
  ParseOutcome outcome;
  outcome.kind = ParseOutcome::Kind::Run;
  ToolRequest& req = outcome.request;
  req.verb = verb;

  // The program, whose start-up state fills in everything left out.
  if (!raw.program) return Refuse("--program is required (" + ProgramNames() + ")");
  req.program = FindProgram(*raw.program);
  if (req.program == nullptr)
    return Refuse("unknown program '" + *raw.program + "' (" + ProgramNames() + ")");
  const StartupSettings start = StartupSettingsFor(*req.program);

  auto number = [](const std::optional<std::string>& text, const char* name, double fallback,
                   double& value) -> std::optional<std::string> {
    if (!text) {
      value = fallback;
      return std::nullopt;
    }
    const std::optional<double> v = ParseNumber(*text);
    if (!v) return std::string(name) + ": '" + *text + "' is not a finite number";
    value = *v;
    return std::nullopt;
  };
  auto vector = [](const std::optional<std::string>& text, const char* name,
                   Vector3& value) -> std::optional<std::string> {
    if (!text) return std::nullopt;
    const std::optional<Vector3> v = ParseVector(*text);
    if (!v) return std::string(name) + ": '" + *text + "' is not X,Y,Z of finite numbers";
    value = *v;
    return std::nullopt;
  };

  if (auto e = number(raw.step, "--step", start.IntegStep, req.step)) return Refuse(*e);
  if (raw.step && !(req.step > 0)) return Refuse("--step: must be greater than 0");
  if (auto e = number(raw.power, "--power", start.FallDownPower, req.power)) return Refuse(*e);

  // The format, one of the verb's own; the first is the default.
  const std::span<const FormatName> formats = FormatsOf(verb);
  req.format = formats.front().format;
  if (raw.format) {
    const auto found = std::find_if(formats.begin(), formats.end(),
                                    [&](const FormatName& f) { return f.name == *raw.format; });
    if (found == formats.end()) {
      std::string names;
      for (const FormatName& f : formats)
        names += (names.empty() ? "" : ", ") + std::string(f.name);
      return Refuse("--format: '" + *raw.format + "' is not one of " + names);
    }
    req.format = found->format;
  }

  if (raw.out) {
    if (raw.out->empty()) return Refuse("--out: the file name is empty");
    req.out = *raw.out;
  }

  if (req.verb == Verb::Render) {
    if (raw.size) {
      const std::optional<PictureSize> size = ParseSize(*raw.size);
      if (!size)
        return Refuse("--size: '" + *raw.size +
                      "' is not WxH with whole numbers above 0 (at most 2^31 - 1 bytes)");
      req.width = size->w;
      req.height = size->h;
    }
    // The start camera with what was given written over it, then updated.
    ViewCamera cam = StartupCamera(*req.program);
    if (auto e = vector(raw.pos, "--pos", cam.Position)) return Refuse(*e);
    if (auto e = vector(raw.forward, "--forward", cam.Forward)) return Refuse(*e);
    if (auto e = vector(raw.up, "--up", cam.Up)) return Refuse(*e);
    if (auto e = number(raw.viewDistance, "--view-distance", cam.ViewDistance, cam.ViewDistance))
      return Refuse(*e);
    if (auto e = number(raw.ppu, "--ppu", cam.PixelsPerUnit, cam.PixelsPerUnit)) return Refuse(*e);
    if (auto e = number(raw.eyeDistance, "--eye-distance", start.EyeDistance, req.eyeDistance))
      return Refuse(*e);
    CameraUpdate(cam);
    if (!FiniteCamera(cam))
      return Refuse(
          "the camera of --pos, --forward, --up, --view-distance and --ppu is "
          "not finite (is the view distance too small?)");
    // A zero viewing direction, or an up along it, leaves the screen without axes.
    if (cam.Right.x == 0 && cam.Right.y == 0 && cam.Right.z == 0)
      return Refuse("--forward must not be 0,0,0 and --up must not be parallel to it");
    req.camera = cam;
  }
  return outcome;
}

}  // namespace

// Entry point of the argument fuzz target too: it must never exit, print or throw.
ParseOutcome ParseToolArguments(const std::vector<std::string>& args) {
  try {
    CLI::App app{"Traces and draws the scenes of the field-line viewers without a window.",
                 "fieldlines"};
    app.footer(
        "Settings left out are the program's own at start-up.\n"
        "Exit status: 0 done, 1 the result could not be made or written,\n"
        "2 bad arguments (nothing is written then).");
    app.require_subcommand(0, 1);
    app.allow_extras();
    RawOptions raw;

    CLI::App* trace = app.add_subcommand("trace", "Write the program's scene as a point list.");
    CLI::App* render = app.add_subcommand("render", "Draw the program's scene as its viewer does.");
    CLI::App* stats = app.add_subcommand("stats", "Report how accurately the lines are traced.");
    for (CLI::App* verb : {trace, render, stats}) {
      verb->allow_extras();
      AddText(verb, "--program", raw.program, "stereoview or flyview-a ... flyview-f");
      AddText(verb, "--step", raw.step, "integration step in metres (default: the program's)");
      AddText(verb, "--power", raw.power, "falldown power (default: the program's)");
    }
    AddText(trace, "--format", raw.format, "ply (default), csv or raw");
    AddText(render, "--format", raw.format, "png (default) or raw");
    AddText(stats, "--format", raw.format, "text (default) or json");
    for (CLI::App* verb : {trace, render, stats})
      AddText(verb, "--out", raw.out, "output file (default: standard output)");
    AddText(render, "--size", raw.size, "WxH in pixels (default 1280x720)");
    AddText(render, "--pos", raw.pos, "X,Y,Z camera position in metres (default 0,0,0)");
    AddText(render, "--forward", raw.forward, "X,Y,Z viewing direction (default 1,0,0)");
    AddText(render, "--up", raw.up, "X,Y,Z screen-up direction (default 0,0,1)");
    AddText(render, "--view-distance", raw.viewDistance,
            "eye to screen in metres (default: the program's start perspective)");
    AddText(render, "--ppu", raw.ppu, "pixels per metre (default: 100 cm at 96 dpi)");
    AddText(render, "--eye-distance", raw.eyeDistance,
            "stereoview: shift of each eye in metres (default: its slider's start value)");

    // An unknown verb reads better named than as a missing one.
    if (!args.empty() && !args[0].empty() && args[0][0] != '-' && args[0] != "trace" &&
        args[0] != "render" && args[0] != "stats")
      return Refuse("unknown verb '" + args[0] + "' (trace, render or stats)");

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
      app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
      ParseOutcome outcome;
      outcome.kind = ParseOutcome::Kind::Help;
      outcome.text = app.help();
      return outcome;
    } catch (const CLI::CallForAllHelp&) {
      ParseOutcome outcome;
      outcome.kind = ParseOutcome::Kind::Help;
      outcome.text = app.help("", CLI::AppFormatMode::All);
      return outcome;
    } catch (const CLI::ParseError& e) {
      return Refuse(e.what());
    }

    for (const std::string& extra : app.remaining(true)) {
      if (!extra.empty() && extra[0] == '-') return Refuse("unknown option '" + extra + "'");
      return Refuse("unexpected argument '" + extra + "'");
    }
    if (!trace->parsed() && !render->parsed() && !stats->parsed())
      return Refuse("a verb is required (trace, render or stats)");
    CLI::App* verb = trace->parsed() ? trace : render->parsed() ? render : stats;

    const Verb v = verb == trace ? Verb::Trace : verb == render ? Verb::Render : Verb::Stats;
    return ResolveRequest(v, raw);
  } catch (const std::exception& e) {
    return Refuse(std::string("cannot read the arguments: ") + e.what());
  }
}
