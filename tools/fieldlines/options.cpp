/*
 * Turns the command line into a ParseOutcome: a request to run, a text to show, or a refusal of
 * one line. CLI11 only sorts the words into RawOptions; the values are then read by
 * ResolveRequest, which stops at the first problem. Its helpers return a Problem, empty on success
 * and otherwise the message that Refuse wraps. With --scene, most values left out stay unset so
 * that the file can supply them, while with --program they are taken from the start-up state.
 */
#include "tools/fieldlines/options.h"

#include <algorithm>
#include <cmath>

#include <CLI/CLI.hpp>

#include "base/version.h"
#include "program_table/start_state.h"
#include "scene/scene_names.h"
#include "tools/fieldlines/frame_names.h"

// Ends in a newline, unlike the text of a refusal, which Refuse leaves without one.
std::string VersionText() { return std::string("fieldlines ") + kProjectVersion + "\n"; }

namespace {

// A refusal: one line, no trailing newline, whatever the text it came from.
ParseOutcome Refuse(std::string message) {
  // Messages from CLI11 or typed arguments can hold newlines: "a\nb\n" becomes "fieldlines: a b".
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

// What was typed for each option; an absent option stays nullopt.
struct RawOptions {
  // An optional text tells an absent option from one typed as an empty string, which --out,
  // --scene and --path refuse with a message of their own.
  std::optional<std::string> program, scene, step, power, format, out;
  std::optional<std::string> size, pos, forward, lookAt, up, viewDistance, ppu, eyeDistance;
  std::optional<std::string> integrator, seeding, lines, bound, colour, threads, renderer;
  std::optional<std::string> path, orbit, frames, fps, background;
  // Three states: true and false are typed choices, and unset leaves the decision to the scene
  // file.
  std::optional<bool> anaglyph, arrows;
  std::optional<bool> labels, title, legend, colourBar, scaleBar;
  // There is no flag that turns this off, so false means no more than not typed.
  bool swapEyes = false;
};

// Adds an option that keeps its text as typed; the values are checked afterwards so that
// every refusal names its option in the same way.
void AddText(CLI::App* verb, const std::string& name, std::optional<std::string>& slot,
             const std::string& help) {
  // The callback runs during parsing and writes through the reference, so slot must outlive the
  // parse.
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

using Problem = std::optional<std::string>;

// An absent option is no problem and leaves value empty; callers must therefore test value before
// reading it. The reset matters because callers reuse one variable for several options, and a
// number left from the last one would pass for this one's.
Problem Number(const std::optional<std::string>& text, const char* name,
               std::optional<double>& value) {
  value.reset();
  if (!text) return std::nullopt;
  value = ParseNumber(*text);
  if (!value) return std::string(name) + ": '" + *text + "' is not a finite number";
  return std::nullopt;
}

Problem Positive(const std::optional<std::string>& text, const char* name,
                 std::optional<double>& value) {
  if (Problem p = Number(text, name, value)) return p;
  // An absent option gets past Number with value empty, hence the first test.
  if (value && !(*value > 0)) return std::string(name) + ": must be greater than 0";
  return std::nullopt;
}

Problem Vector(const std::optional<std::string>& text, const char* name,
               std::optional<Vector3>& value) {
  value.reset();
  if (!text) return std::nullopt;
  value = ParseVector(*text);
  if (!value) return std::string(name) + ": '" + *text + "' is not X,Y,Z of finite numbers";
  return std::nullopt;
}

// A whole number from lo to hi.
Problem Whole(const std::optional<std::string>& text, const char* name, int64_t lo, int64_t hi,
              std::optional<int64_t>& value) {
  value.reset();
  if (!text) return std::nullopt;
  const std::optional<double> v = ParseNumber(*text);
  // The digit test keeps out spellings such as 1e3 or 5.0 whose value is whole. The limits are
  // compared as doubles, so they must be small enough for a double to hold exactly, as 4096 and
  // 1000000 are.
  if (!v || *v != std::floor(*v) || *v < double(lo) || *v > double(hi) ||
      text->find_first_not_of("0123456789") != std::string::npos)
    return std::string(name) + ": '" + *text + "' is not a whole number from " +
           std::to_string(lo) + " to " + std::to_string(hi);
  value = int64_t(*v);
  return std::nullopt;
}

// One of the names a scene file uses for an enumeration.
template <typename Enum, size_t N>
Problem Named(const std::optional<std::string>& text, const char* name,
              const std::pair<std::string_view, Enum> (&names)[N], std::optional<Enum>& value) {
  // Unlike Number and Whole, this leaves value as it was when the option is absent.
  if (!text) return std::nullopt;
  std::string all;
  for (const auto& [n, e] : names) {
    if (n == *text) {
      value = e;
      return std::nullopt;
    }
    all += (all.empty() ? "" : ", ") + std::string(n);
  }
  // Reached only when no name matched, so the loop has by now gathered the complete list for the
  // message.
  return std::string(name) + ": '" + *text + "' is not one of " + all;
}

// The format: from --format, from the extension of --out, or the verb's first; the two
// must agree, and an extension must name a format the verb writes.
Problem ResolveFormat(Verb verb, bool flight, const RawOptions& raw, OutputFormat& format) {
  // The verb's own formats come first and the extra ones are appended, so that front() below stays
  // the verb's default whatever a flight or a scene file adds. FormatsOf must give at least one
  // format for each verb.
  std::vector<OutputFormat> allowed(FormatsOf(verb).begin(), FormatsOf(verb).end());
  if (flight) allowed.push_back(OutputFormat::Mp4);
  // A scene file's one picture as a vector figure.
  if (verb == Verb::Render && raw.scene && !flight) {
    allowed.push_back(OutputFormat::Svg);
    allowed.push_back(OutputFormat::Pdf);
  }
  auto writes = [&](OutputFormat f) {
    return std::find(allowed.begin(), allowed.end(), f) != allowed.end();
  };
  // Three allowed formats a, b and c are listed as "a, b or c", two as "a or b".
  std::string names;
  for (size_t k = 0; k < allowed.size(); ++k)
    names += (k == 0                    ? ""
              : k + 1 == allowed.size() ? " or "
                                        : ", ") +
             std::string(InfoOf(allowed[k]).name);

  std::optional<OutputFormat> named;
  if (raw.format) {
    for (OutputFormat f : allowed)
      if (InfoOf(f).name == *raw.format) named = f;
    // The search above covers only the allowed formats, so a format that exists but that this verb
    // does not write is refused as well.
    if (!named) return "--format: '" + *raw.format + "' is not one of " + names;
  }
  std::optional<OutputFormat> by_name;
  if (raw.out && *raw.out != "-") {
    const std::string ext = ExtensionOf(*raw.out);
    // A name without an extension is accepted and settles nothing: the format then comes from
    // --format or the default. A name of "-" skips this whole step.
    if (!ext.empty()) {
      by_name = FormatOfExtension(ext);
      if (!by_name || !writes(*by_name)) {
        std::string exts;
        for (size_t k = 0; k < allowed.size(); ++k)
          exts += (k == 0                    ? ""
                   : k + 1 == allowed.size() ? " or "
                                             : ", ") +
                  std::string(InfoOf(allowed[k]).extension);
        // A render that is no flight does not have mp4 among its allowed formats; the hint tells
        // the user which options would add it.
        std::string why = by_name && *by_name == OutputFormat::Mp4 && verb == Verb::Render
                              ? " (a video needs --path or --orbit)"
                              : "";
        return "--out: '" + *raw.out + "' ends in " + ext + ", which is no format this verb " +
               "writes: name it " + exts + ", or leave the extension out and give --format" + why;
      }
      // Both are known to be allowed here, yet --format raw with --out a.png would put one format
      // under the other's extension.
      if (named && *named != *by_name)
        return "--format " + *raw.format + " contradicts --out '" + *raw.out + "' (" +
               std::string(InfoOf(*by_name).name) + ")";
    }
  }
  // When both are given they are equal by now, so the order of preference matters only where one
  // is missing.
  format = named ? *named : by_name ? *by_name : allowed.front();
  return std::nullopt;
}

// The camera of --program: the start camera with what was given written over it.
Problem ResolveProgramCamera(const ProgramVariant& program, const RawOptions& raw,
                             std::optional<Vector3> look_at, ToolRequest& req) {
  // Each value typed replaces one field of the start camera, and v and d are shared by the options
  // in turn. The direction to look_at is the target less the position, so --pos has to be applied
  // first: --pos 1,0,0 with --look-at 4,0,0 gives a forward of 3,0,0. CameraUpdate comes after the
  // last field is written and before the checks, which read fields such as Right that are not set
  // here.
  ViewCamera cam = StartupCamera(program);
  std::optional<Vector3> v;
  std::optional<double> d;
  if (Problem p = Vector(raw.pos, "--pos", v)) return p;
  if (v) cam.Position = *v;
  if (Problem p = Vector(raw.forward, "--forward", v)) return p;
  if (v) cam.Forward = *v;
  if (look_at)
    cam.Forward = {look_at->x - cam.Position.x, look_at->y - cam.Position.y,
                   look_at->z - cam.Position.z};
  if (Problem p = Vector(raw.up, "--up", v)) return p;
  if (v) cam.Up = *v;
  if (Problem p = Positive(raw.viewDistance, "--view-distance", d)) return p;
  if (d) cam.ViewDistance = *d;
  d.reset();  // --ppu's own value, not the view distance
  if (Problem p = Positive(raw.ppu, "--ppu", d)) return p;
  if (d) cam.PixelsPerUnit = *d;
  if (Problem p = Number(raw.eyeDistance, "--eye-distance", d)) return p;
  req.eyeDistance = d ? *d : StartupSettingsFor(program).EyeDistance;
  CameraUpdate(cam);
  // Must come before the test of Right against zero: a NaN compares unequal to 0 and would slip
  // through there.
  if (!FiniteCamera(cam))
    return "the camera of --pos, --forward, --up, --view-distance and --ppu is "
           "not finite (is the view distance too small?)";
  // A zero viewing direction, or an up along it, leaves the screen without axes.
  if (cam.Right.x == 0 && cam.Right.y == 0 && cam.Right.z == 0)
    return look_at ? "--look-at must not be the position, and --up must not point at it"
                   : "--forward must not be 0,0,0 and --up must not be parallel to it";
  req.camera = cam;
  req.pixelsPerUnit = cam.PixelsPerUnit;
  return std::nullopt;
}

// The values of --scene; what is left out stays unset for the file to fill in.
Problem ResolveSceneOptions(const RawOptions& raw, ToolRequest& req) {
  // Values go straight into the scene's settings, where an unset optional means that nothing was
  // typed. On a problem req is left partly filled, which does no harm because the caller returns a
  // refusal in place of the outcome.
  SceneSettings& s = req.scene;
  if (Problem p = Positive(raw.step, "--step", s.step)) return p;
  if (Problem p = Number(raw.power, "--power", s.power)) return p;
  if (Problem p = Positive(raw.bound, "--bound", s.bound)) return p;
  if (Problem p = Named(raw.integrator, "--integrator", kIntegrators, s.integrator)) return p;
  if (Problem p = Named(raw.seeding, "--seeding", kSeedings, s.seeding)) return p;
  if (Problem p = Named(raw.colour, "--colour", kColourings, s.colour)) return p;
  // Shared by --lines, --threads and --orbit; Whole clears it at each call, so a count typed for
  // one never reaches the next.
  std::optional<int64_t> whole;
  if (Problem p = Whole(raw.lines, "--lines", 1, kMaxLinesPerUnitCharge, whole)) return p;
  if (whole) s.lines = int32_t(*whole);
  if (Problem p = Whole(raw.threads, "--threads", 1, 4096, whole)) return p;
  if (whole) req.threads = int32_t(*whole);
  // The camera, style and flight options below are registered for render alone, so trace and stats
  // have nothing more to read.
  if (req.verb != Verb::Render) return std::nullopt;

  if (Problem p = Vector(raw.pos, "--pos", s.pos)) return p;
  if (Problem p = Vector(raw.forward, "--forward", s.forward)) return p;
  if (Problem p = Vector(raw.lookAt, "--look-at", s.lookAt)) return p;
  if (Problem p = Vector(raw.up, "--up", s.up)) return p;
  if (Problem p = Positive(raw.viewDistance, "--view-distance", s.viewDistance)) return p;
  if (Problem p = Number(raw.eyeDistance, "--eye-distance", s.eyeDistance)) return p;
  std::optional<double> ppu;
  if (Problem p = Positive(raw.ppu, "--ppu", ppu)) return p;
  // Gets its default here, whereas the neighbouring options are left unset when absent.
  req.pixelsPerUnit = ppu ? *ppu : DefaultPixelsPerUnit();
  if (Problem p = Named(raw.renderer, "--renderer", kRenderers, s.renderer)) return p;
  s.anaglyph = raw.anaglyph;
  s.swapEyes = raw.swapEyes;
  s.arrows = raw.arrows;
  s.labels = raw.labels, s.title = raw.title, s.legend = raw.legend;
  s.colourBar = raw.colourBar, s.scaleBar = raw.scaleBar;
  if (Problem p = Named(raw.background, "--background", kPapers, s.background)) return p;

  FlightRequest& f = req.flight;
  // Both would define the poses of the same flight, so neither is given precedence.
  if (raw.path && raw.orbit) return "--path and --orbit exclude each other";
  if (raw.path) {
    if (raw.path->empty()) return "--path: the file name is empty";
    f.pathFile = *raw.path;
  }
  if (Problem p = Whole(raw.orbit, "--orbit", 1, 1000000, whole)) return p;
  if (whole) f.orbit = int32_t(*whole);
  // Any() is asked only after pathFile and orbit have been stored above; moved ahead of them, this
  // block would refuse each --frames.
  if (raw.frames) {
    if (!f.Any()) return "--frames needs --path or --orbit";
    const std::optional<FrameRange> range = ParseFrameRange(*raw.frames);
    if (!range)
      return "--frames: '" + *raw.frames + "' is not FROM:TO with whole numbers, FROM below TO";
    f.frames = *range;
  }
  std::optional<double> fps;
  if (Problem p = Positive(raw.fps, "--fps", fps)) return p;
  if (fps) {
    if (!f.Any()) return "--fps needs --path or --orbit";
    f.fps = *fps;
    // The rate has a default for videos, so its value alone cannot tell whether it was typed. That
    // matters with --path, where a typed rate asks for frames spaced evenly along t instead of one
    // frame per row.
    f.fpsGiven = true;
  }
  return std::nullopt;
}

// Checks every value typed; for --program fills in the rest from its start-up state.
ParseOutcome ResolveRequest(Verb verb, const RawOptions& raw) {
  // Runs in a set order: the source, the output name and format, the size and the direction are
  // checked for both kinds of source, then the scene branch returns early and the rest deals with
  // a program. The outcome starts as Run and is returned as such only when no check has refused.
  ParseOutcome outcome;
  outcome.kind = ParseOutcome::Kind::Run;
  ToolRequest& req = outcome.request;
  req.verb = verb;

  if (raw.program && raw.scene) return Refuse("give --program or --scene, not both");
  if (!raw.program && !raw.scene)
    return Refuse("--program (" + ProgramNames() + ") or --scene FILE is required");

  if (raw.out) {
    if (raw.out->empty()) return Refuse("--out: the file name is empty");
    // A name of "-" leaves req.out empty, just as leaving the option out does; both mean standard
    // output.
    if (*raw.out != "-") req.out = *raw.out;
  }
  const bool flight = raw.path || raw.orbit;
  // Only a scene can be flown, so for a program the flight formats are not offered even if --path
  // or --orbit was typed.
  if (Problem p = ResolveFormat(verb, flight && raw.scene, raw, req.format)) return Refuse(*p);

  if (verb == Verb::Render && raw.size) {
    const std::optional<PictureSize> size = ParseSize(*raw.size);
    if (!size)
      return Refuse("--size: '" + *raw.size +
                    "' is not WxH with whole numbers above 0 (at most 2^31 - 1 bytes)");
    req.width = size->w;
    req.height = size->h;
  }
  // Read here for both sources, because a program's camera needs the point itself; the scene
  // branch reads the text again into its own settings.
  std::optional<Vector3> look_at;
  if (Problem p = Vector(raw.lookAt, "--look-at", look_at)) return Refuse(*p);
  if (raw.lookAt && raw.forward) return Refuse("--look-at and --forward exclude each other");

  if (raw.scene) {
    if (raw.scene->empty()) return Refuse("--scene: the file name is empty");
    req.sceneFile = *raw.scene;
    if (Problem p = ResolveSceneOptions(raw, req)) return Refuse(*p);
    // Needs the flight and the format resolved above. An empty name here covers --out - as well,
    // so a flight is not written to standard output.
    if (req.flight.Any()) {
      if (req.out.empty())
        return Refuse(
            "a flight needs --out: a picture name with a number field (frames/f%05d.png) "
            "or a video name ending in .mp4");
      // A video is one file and needs no number. For pictures, shots/f%05d.png passes while
      // shots/f.png is refused, since every frame would get that same name.
      if (req.format != OutputFormat::Mp4 && !ParseFrameNamePattern(req.out))
        return Refuse("--out: '" + req.out +
                      "' names one file; a flight needs a number field for the frame, such as "
                      "frames/f%05d.png (%% for a percent sign), or a video name ending in .mp4");
    }
    return outcome;
  }

  // The program, whose start-up state fills in everything left out.
  const std::pair<const char*, bool> scene_only[] = {{"--integrator", bool(raw.integrator)},
                                                     {"--seeding", bool(raw.seeding)},
                                                     {"--lines", bool(raw.lines)},
                                                     {"--bound", bool(raw.bound)},
                                                     {"--colour", bool(raw.colour)},
                                                     {"--threads", bool(raw.threads)},
                                                     {"--renderer", bool(raw.renderer)},
                                                     {"--anaglyph", bool(raw.anaglyph)},
                                                     {"--swap-eyes", raw.swapEyes},
                                                     {"--arrows", bool(raw.arrows)},
                                                     {"--labels", bool(raw.labels)},
                                                     {"--title", bool(raw.title)},
                                                     {"--legend", bool(raw.legend)},
                                                     {"--colour-bar", bool(raw.colourBar)},
                                                     {"--scale-bar", bool(raw.scaleBar)},
                                                     {"--background", bool(raw.background)},
                                                     {"--path", bool(raw.path)},
                                                     {"--orbit", bool(raw.orbit)},
                                                     {"--frames", bool(raw.frames)},
                                                     {"--fps", bool(raw.fps)}};
  // Refusing by name keeps an option without effect on a program from being ignored in silence. A
  // new option that only scenes understand needs an entry in this table; --pos, --step and others
  // that both sources take must stay out of it.
  for (const auto& [name, given] : scene_only)
    if (given)
      return Refuse(std::string(name) + " applies to scene files (--scene), not to a program");

  req.program = FindProgram(*raw.program);
  if (req.program == nullptr)
    return Refuse("unknown program '" + *raw.program + "' (" + ProgramNames() + ")");
  // Number and Positive clear v at each call, so --step and --power can share it and each falls
  // back on its own start-up value.
  const StartupSettings start = StartupSettingsFor(*req.program);
  std::optional<double> v;
  if (Problem p = Positive(raw.step, "--step", v)) return Refuse(*p);
  req.step = v ? *v : start.IntegStep;
  if (Problem p = Number(raw.power, "--power", v)) return Refuse(*p);
  req.power = v ? *v : start.FallDownPower;
  // Trace and stats draw nothing, so their requests carry no resolved camera.
  if (verb == Verb::Render)
    if (Problem p = ResolveProgramCamera(*req.program, raw, look_at, req)) return Refuse(*p);
  return outcome;
}

}  // namespace

// Entry point of the argument fuzz target too: it must never exit, print or throw.
ParseOutcome ParseToolArguments(const std::vector<std::string>& args) {
  // The outer try also covers building the parser and resolving the values, so that a standard
  // exception from any of these steps becomes a refusal.
  try {
    CLI::App app{
        "Traces and draws the scenes of the field-line viewers and of scene files "
        "without a window.",
        "fieldlines"};
    app.footer(
        "Settings left out are the program's own at start-up, or the scene file's.\n"
        "Exit status: 0 done, 1 the result could not be made or written,\n"
        "2 bad arguments or a bad scene file (nothing is written then).");
    // Zero verbs are allowed here so that a missing one gets this tool's own message further down;
    // the limit of 1 is what lets the choice of verb below assume a single parsed one.
    app.require_subcommand(0, 1);
    // Unknown words are collected, not thrown, and are then worded by the loop over remaining().
    // The verbs need the same setting, as words after a verb are theirs.
    app.allow_extras();
    app.set_version_flag("--version", VersionText());
    // Declared before the options because their callbacks keep references into it, and it must
    // still be alive when parse() runs them.
    RawOptions raw;

    CLI::App* trace = app.add_subcommand("trace", "Write the scene as a point list.");
    CLI::App* render = app.add_subcommand("render", "Draw the scene as a viewer does.");
    CLI::App* stats = app.add_subcommand("stats", "Report how the lines are traced and end.");
    // The three verbs share the same slots, which works because at most one of them is parsed.
    for (CLI::App* verb : {trace, render, stats}) {
      verb->allow_extras();
      AddText(verb, "--program", raw.program, "stereoview or flyview-a ... flyview-f");
      AddText(verb, "--scene", raw.scene, "a scene file (TOML) of any point charges");
      AddText(verb, "--step", raw.step, "integration step in metres (default: the program's)");
      AddText(verb, "--power", raw.power, "falldown power (default: the program's)");
      AddText(verb, "--integrator", raw.integrator, "scene: euler, rk4 or adaptive");
      AddText(verb, "--seeding", raw.seeding, "scene: flux, rings, plane or sphere");
      AddText(verb, "--lines", raw.lines, "scene, flux seeding: lines from a charge of 1");
      AddText(verb, "--bound", raw.bound, "scene: a line ends farther than this from the origin");
      AddText(verb, "--colour", raw.colour, "scene: charges or strength");
      AddText(verb, "--threads", raw.threads,
              "scene: threads that trace and draw (default: every core)");
    }
    AddText(trace, "--format", raw.format, "ply (default), csv or raw");
    AddText(render, "--format", raw.format,
            "png (default) or raw; mp4 for a flight; svg or pdf for a scene file");
    AddText(stats, "--format", raw.format, "text (default) or json");
    for (CLI::App* verb : {trace, render, stats})
      AddText(verb, "--out", raw.out, "output file; - or none: standard output");
    AddText(render, "--size", raw.size, "WxH in pixels (default 1280x720)");
    AddText(render, "--pos", raw.pos, "X,Y,Z camera position in metres (default 0,0,0)");
    AddText(render, "--forward", raw.forward, "X,Y,Z viewing direction (default 1,0,0)");
    AddText(render, "--look-at", raw.lookAt, "X,Y,Z a point to look at (instead of --forward)");
    AddText(render, "--up", raw.up, "X,Y,Z screen-up direction (default 0,0,1)");
    AddText(render, "--view-distance", raw.viewDistance,
            "eye to screen in metres (default: the program's start perspective)");
    AddText(render, "--ppu", raw.ppu, "pixels per metre (default: 100 cm at 96 dpi)");
    AddText(render, "--eye-distance", raw.eyeDistance,
            "stereo: shift of each eye in metres (default: the program's or the file's)");
    AddText(render, "--renderer", raw.renderer,
            "scene: discs, discs-blended, pixels or pixels-nearest");
    render->add_flag_function(
        "--anaglyph", [&raw](int64_t) { raw.anaglyph = true; },
        "scene: a red and cyan picture for glasses");
    // Stores false instead of leaving the flag unset, which is what lets it override a file that
    // asks for an anaglyph.
    render->add_flag_function(
        "--no-anaglyph", [&raw](int64_t) { raw.anaglyph = false; },
        "scene: one picture even where the file asks for an anaglyph");
    render->add_flag_function(
        "--swap-eyes", [&raw](int64_t) { raw.swapEyes = true; },
        "scene: cyan for the left eye, red for the right");
    render->add_flag_function(
        "--arrows", [&raw](int64_t) { raw.arrows = true; },
        "scene: arrowheads along the lines, pointing along the field");
    AddText(render, "--background", raw.background, "scene: black, white or transparent");
    const std::pair<const char*, std::optional<bool>*> overlay_flags[] = {
        {"--labels", &raw.labels},
        {"--title", &raw.title},
        {"--legend", &raw.legend},
        {"--colour-bar", &raw.colourBar},
        {"--scale-bar", &raw.scaleBar}};
    for (const auto& entry : overlay_flags) {
      // The pointer is copied into the callback, which runs long after this loop; capturing entry
      // by reference would leave it dangling.
      std::optional<bool>* flag = entry.second;
      render->add_flag_function(
          entry.first, [flag](int64_t) { *flag = true; },
          "scene: the teaching picture's overlay (tools/fieldlines/README.md)");
    }
    render->add_flag_function(
        "--no-colour-bar", [&raw](int64_t) { raw.colourBar = false; },
        "scene: no colour bar with colour by strength");
    AddText(render, "--path", raw.path, "scene: a flight, one frame per CSV row");
    AddText(render, "--orbit", raw.orbit, "scene: N frames on a circle about the charges");
    AddText(render, "--frames", raw.frames, "FROM:TO the frames FROM to TO - 1 of the flight");
    AddText(render, "--fps", raw.fps,
            "frames per second of an mp4 (default 30); with --path, frames at that rate along t");

    // An unknown verb reads better named than as a missing one.
    if (!args.empty() && !args[0].empty() && args[0][0] != '-' && args[0] != "trace" &&
        args[0] != "render" && args[0] != "stats")
      return Refuse("unknown verb '" + args[0] + "' (trace, render or stats)");

    // CLI11 takes the arguments from the back of the vector it is given, so they have to be passed
    // in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
      // CLI11 reports help and version requests by throwing, so these catches are normal exits.
      // Their types derive from ParseError, so the handler for ParseError has to stay last or it
      // would turn --help into a refusal.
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
    } catch (const CLI::CallForVersion&) {
      ParseOutcome outcome;
      outcome.kind = ParseOutcome::Kind::Help;
      outcome.text = VersionText();
      return outcome;
    } catch (const CLI::ParseError& e) {
      return Refuse(e.what());
    }

    // The argument true includes words left over by the verbs. The loop returns at its first
    // element: render --foo 3 is refused for '--foo', and the 3 is not mentioned.
    for (const std::string& extra : app.remaining(true)) {
      if (!extra.empty() && extra[0] == '-') return Refuse("unknown option '" + extra + "'");
      return Refuse("unexpected argument '" + extra + "'");
    }
    // Reached when there were no arguments at all, for example; a wrong first word has been
    // refused before parsing.
    if (!trace->parsed() && !render->parsed() && !stats->parsed())
      return Refuse("a verb is required (trace, render or stats)");
    CLI::App* verb = trace->parsed() ? trace : render->parsed() ? render : stats;

    const Verb v = verb == trace ? Verb::Trace : verb == render ? Verb::Render : Verb::Stats;
    return ResolveRequest(v, raw);
  } catch (const std::exception& e) {
    return Refuse(std::string("cannot read the arguments: ") + e.what());
  }
}
