/*
 * Finds, checks and words the explorer's settings around one constant table of ranges, kinds and
 * choice names. Values travel as doubles: SettingIn picks the one in use from the panel's
 * overrides and the scene file, WithSetting tests a proposed one and returns new overrides or a
 * refusal, and SettingText puts it into words. For a choice the double is an index, shared by the
 * name tables here and the scene code's value tables. Apart from ResetSetting, the functions leave
 * their arguments as they were.
 */
#include "explorer/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "request/view_command.h"
#include "scene/scene_names.h"

namespace {

// SettingIn takes a choice's index from kIntegrators and SettingText looks it up here, so both
// tables must list the same choices in the same order. The same goes for the seeding, colour and
// renderer names below. Index 1 reads as rk4, and WithSetting stores kIntegrators[1].second for
// it.
constexpr std::string_view kIntegratorNames[] = {"euler", "rk4", "adaptive"};
constexpr std::string_view kSeedingNames[] = {"flux", "rings", "plane", "sphere"};
constexpr std::string_view kColourNames[] = {"charges", "strength"};
constexpr std::string_view kRendererNames[] = {"discs", "discs-blended", "pixels",
                                               "pixels-nearest"};

// InfoOf indexes this table by the enum's number, so the rows must keep the order of SettingId:
// Bound is 3 and stands fourth. A logarithmic row needs a least above 0 for its log10. Choice rows
// leave their range at 0, 0, since WithSetting checks them against the number of names.
constexpr std::array<SettingInfo, kSettingCount> kInfos{{
    {SettingId::Step,
     "step",
     "step",
     "Step (m)",
     "the tracer's step along a line: smaller is smoother and slower; also the distance at "
     "which a line ends on a charge",
     SettingKind::Number,
     0.0001,
     0.1,
     true,
     true,
     {}},
    {SettingId::Power,
     "power",
     "power",
     "Power",
     "the field falls off as 1/r^power: 2 is Coulomb's law; larger keeps the lines closer to "
     "their charges",
     SettingKind::Number,
     0.1,
     8,
     false,
     true,
     {}},
    {SettingId::Lines,
     "lines",
     "lines per unit charge",
     "Lines per unit charge",
     "the lines a charge of strength 1 sends; their density shows the field's strength",
     SettingKind::Whole,
     1,
     kMaxLinesPerUnitCharge,
     true,
     true,
     {}},
    {SettingId::Bound,
     "bound",
     "bound",
     "Bound (m)",
     "a line ends once it is this far from the origin",
     SettingKind::Number,
     0.01,
     1e6,
     true,
     true,
     {}},
    {SettingId::Integrator, "integrator", "integrator", "Integrator",
     "euler: the viewers' straight steps; rk4: truer lines at the same step; adaptive: the "
     "step controlled to a tolerance",
     SettingKind::Choice, 0, 0, false, true, kIntegratorNames},
    {SettingId::Seeding, "seeding", "seeding", "Seeding",
     "where lines start: flux (lines per unit charge), rings (90 per charge), plane (within "
     "a plane), sphere (about the whole scene)",
     SettingKind::Choice, 0, 0, false, true, kSeedingNames},
    {SettingId::Colour, "colour", "colour", "Colour",
     "the lines in their charges' colours, or by the field's strength, dark purple to yellow",
     SettingKind::Choice, 0, 0, false, true, kColourNames},
    {SettingId::Renderer, "renderer", "renderer", "Renderer",
     "discs: a disc per point, larger when near; blended: the discs' edges smoothed; "
     "pixels: a pixel per point",
     SettingKind::Choice, 0, 0, false, false, kRendererNames},
    {SettingId::ViewDistance,
     "view-distance",
     "eye to monitor",
     "Eye to monitor (m)",
     "the distance from your eye to the screen: larger narrows the view, like a longer lens",
     SettingKind::Number,
     0.011,
     3,
     false,
     false,
     {}},
    {SettingId::EyeDistance,
     "eye-distance",
     "eye distance",
     "Eye distance (m)",
     "the distance between the anaglyph's two eyes: larger deepens the 3D",
     SettingKind::Number,
     0,
     kMaxEyeDistance,
     false,
     false,
     {}},
    {SettingId::Anaglyph,
     "anaglyph",
     "anaglyph",
     "Anaglyph",
     "red-cyan 3D for glasses with red on the left eye",
     SettingKind::Toggle,
     0,
     1,
     false,
     false,
     {}},
    {SettingId::SwapEyes,
     "swap-eyes",
     "swap eyes",
     "Swap eyes",
     "cyan on the left eye instead",
     SettingKind::Toggle,
     0,
     1,
     false,
     false,
     {}},
}};

// The position is a double because SettingState holds values of every kind as one. A value missing
// from the table gives 0, just as the first entry does.
template <typename E, size_t N>
double IndexOf(const std::pair<std::string_view, E> (&table)[N], E value) {
  for (size_t k = 0; k < N; ++k)
    if (table[k].second == value) return double(k);
  return 0;
}

// A range's end as a person writes it: 0.0001, 1e+06.
std::string Rounded(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The shortest text that reads back as the number, without an exponent where that is at
// most a few characters longer: 0.0001 and 20000, but 1e-10.
std::string PlainNumber(double value) {
  const std::string general = ExactNumber(value);
  // Infinity and nan have no fixed form, and the limit keeps the text inside the buffer: at most
  // 16 digits, a sign, a point and 20 decimals.
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return general;
  char fixed[64];
  for (int decimals = 0; decimals <= 20; ++decimals) {
    std::snprintf(fixed, sizeof fixed, "%.*f", decimals, value);
    // The first count of decimals that reads back gives the shortest fixed form. For 1e-10 that is
    // 0.0000000001, 12 characters against 5, so the exponent form is kept.
    if (std::strtod(fixed, nullptr) == value)
      return std::strlen(fixed) <= general.size() + 3 ? std::string(fixed) : general;
  }
  return general;
}

const std::string_view kRefusedPrefix = " with the options given: ";

}  // namespace

std::span<const SettingInfo, kSettingCount> SettingInfos() { return kInfos; }

const SettingInfo& InfoOf(SettingId id) { return kInfos[size_t(id)]; }

std::optional<SettingId> SettingOfKey(std::string_view key) {
  for (const SettingInfo& info : kInfos)
    if (info.key == key) return info.id;
  return std::nullopt;
}

// An override comes before the file's value; the two distances may be missing from both and then
// take a default, which byDefault records. changed says that an override exists, not that it
// differs: WithSetting is what drops an override equal to the file's value.
SettingState SettingIn(const Scene& file, const SceneSettings& over, SettingId id) {
  SettingState s;
  const FieldSettings& f = file.field;
  const StartView& v = file.view;
  switch (id) {
    case SettingId::Step:
      s.value = over.step.value_or(f.step);
      s.changed = over.step.has_value();
      break;
    case SettingId::Power:
      s.value = over.power.value_or(f.power);
      s.changed = over.power.has_value();
      break;
    case SettingId::Lines:
      s.value = double(over.lines.value_or(f.lines));
      s.changed = over.lines.has_value();
      // Judged by the seeding in use, so rings chosen in the panel counts as much as rings in the
      // file. The value is filled in all the same.
      if (over.seeding.value_or(f.seeding) == Seeding::Rings) {
        s.applies = false;
        s.whyNot = "rings seeding sends 90 lines from every charge";
      }
      break;
    case SettingId::Bound:
      s.value = over.bound.value_or(f.bound);
      s.changed = over.bound.has_value();
      break;
    case SettingId::Integrator:
      s.value = IndexOf(kIntegrators, over.integrator.value_or(f.integrator));
      s.changed = over.integrator.has_value();
      break;
    case SettingId::Seeding:
      s.value = IndexOf(kSeedings, over.seeding.value_or(f.seeding));
      s.changed = over.seeding.has_value();
      break;
    case SettingId::Colour:
      s.value = IndexOf(kColourings, over.colour.value_or(f.colour));
      s.changed = over.colour.has_value();
      break;
    case SettingId::Renderer:
      s.value = IndexOf(kRenderers, over.renderer.value_or(v.renderer));
      s.changed = over.renderer.has_value();
      break;
    case SettingId::ViewDistance:
      s.value = over.viewDistance.value_or(v.viewDistance.value_or(DefaultSceneViewDistance()));
      s.changed = over.viewDistance.has_value();
      s.byDefault = !over.viewDistance && !v.viewDistance;
      break;
    case SettingId::EyeDistance:
      s.value = over.eyeDistance.value_or(v.eyeDistance.value_or(DefaultSceneEyeDistance()));
      s.changed = over.eyeDistance.has_value();
      s.byDefault = !over.eyeDistance && !v.eyeDistance;
      break;
    case SettingId::Anaglyph:
      s.value = over.anaglyph.value_or(v.anaglyph) ? 1 : 0;
      s.changed = over.anaglyph.has_value();
      break;
    case SettingId::SwapEyes:
      // No file value is read here: the override is a plain bool, and false stands for not set.
      s.value = over.swapEyes ? 1 : 0;
      s.changed = over.swapEyes;
      break;
  }
  if ((id == SettingId::EyeDistance || id == SettingId::SwapEyes) &&
      !over.anaglyph.value_or(v.anaglyph)) {
    s.applies = false;
    s.whyNot = "only the anaglyph has two eyes";
  }
  return s;
}

void ResetSetting(SceneSettings& over, SettingId id) {
  switch (id) {
    case SettingId::Step: over.step.reset(); break;
    case SettingId::Power: over.power.reset(); break;
    case SettingId::Lines: over.lines.reset(); break;
    case SettingId::Bound: over.bound.reset(); break;
    case SettingId::Integrator: over.integrator.reset(); break;
    case SettingId::Seeding: over.seeding.reset(); break;
    case SettingId::Colour: over.colour.reset(); break;
    case SettingId::Renderer: over.renderer.reset(); break;
    case SettingId::ViewDistance: over.viewDistance.reset(); break;
    case SettingId::EyeDistance: over.eyeDistance.reset(); break;
    case SettingId::Anaglyph: over.anaglyph.reset(); break;
    case SettingId::SwapEyes: over.swapEyes = false; break;
  }
}

// The range is tested first, then the value goes into a copy, an override equal to the file's own
// is dropped, and last the scene's rules judge the whole set. A power of 9 while 2 is in use
// gives: The power "9" is refused: a value from 0.1 to 8 is allowed; 2 stays.
std::variant<SceneSettings, std::string> WithSetting(const Scene& file, const SceneSettings& over,
                                                     const std::string& source, SettingId id,
                                                     double value) {
  (void)source;
  const SettingInfo& info = InfoOf(id);
  const SettingState now = SettingIn(file, over, id);
  const std::string refused =
      "The " + std::string(info.name) + " \"" + SettingText(id, value) + "\" is refused: ";
  const std::string stays = "; " + SettingText(id, now.value) + " stays.";
  // Turns down nan and the infinities for every kind, so the infinite bound that SettingText words
  // as "none" cannot be set here.
  bool in_range = std::isfinite(value);
  switch (info.kind) {
    case SettingKind::Number:
      in_range = in_range && value >= info.least && value <= info.most;
      break;
    // The trunc test refuses 2.5 lines, which the cast to int32_t below would otherwise cut to 2.
    case SettingKind::Whole:
      in_range =
          in_range && value >= info.least && value <= info.most && std::trunc(value) == value;
      break;
    case SettingKind::Choice:
      in_range = in_range && value >= 0 && value < double(info.choices.size()) &&
                 std::trunc(value) == value;
      break;
    case SettingKind::Toggle: in_range = in_range && (value == 0 || value == 1); break;
  }
  if (!in_range) {
    std::string allowed;
    if (info.kind == SettingKind::Number || info.kind == SettingKind::Whole)
      allowed = std::string(info.kind == SettingKind::Whole ? "a whole number" : "a value") +
                " from " + Rounded(info.least) + " to " + Rounded(info.most);
    else
      allowed = "one of the choices";
    return refused + allowed + " is allowed" + stays;
  }

  // With a step of 0.001 in the file, asking for 0.001 first writes the override into this copy
  // and then removes it, so changed reads false afterwards. A default distance is dropped
  // likewise, as SettingIn returns it for a file without one.
  SceneSettings trial = over;
  // Must follow the range test, because converting -1 or nan to size_t is undefined. Only the
  // choice cases use k.
  const size_t k = size_t(value);
  switch (id) {
    case SettingId::Step: trial.step = value; break;
    case SettingId::Power: trial.power = value; break;
    case SettingId::Lines: trial.lines = int32_t(value); break;
    case SettingId::Bound: trial.bound = value; break;
    case SettingId::Integrator: trial.integrator = kIntegrators[k].second; break;
    case SettingId::Seeding: trial.seeding = kSeedings[k].second; break;
    case SettingId::Colour: trial.colour = kColourings[k].second; break;
    case SettingId::Renderer: trial.renderer = kRenderers[k].second; break;
    case SettingId::ViewDistance: trial.viewDistance = value; break;
    case SettingId::EyeDistance: trial.eyeDistance = value; break;
    case SettingId::Anaglyph: trial.anaglyph = value != 0; break;
    case SettingId::SwapEyes: trial.swapEyes = value != 0; break;
  }
  // The file's own value is no change.
  if (SettingIn(file, {}, id).value == value && id != SettingId::SwapEyes) ResetSetting(trial, id);

  // The other overrides are in the trial too, so a value within its own range can still be refused
  // for the combination.
  if (const std::optional<std::string> why = SceneRefusal(file, trial))
    return refused + *why + stays;
  return trial;
}

// Builds a trace job only to see whether MakeTraceJob answers with a message instead; the job
// itself is discarded.
std::optional<std::string> SceneRefusal(const Scene& scene, const SceneSettings& over) {
  TraceRequest request;  // no file name: the message names none
  request.scene = over;
  request.pixelsPerUnit = 1;
  const std::variant<TraceJob, std::string> job = MakeTraceJob(request, scene);
  const std::string* problem = std::get_if<std::string>(&job);
  if (problem == nullptr) return std::nullopt;
  std::string_view why = *problem;
  // substr stops at the end of the text, so a message shorter than the prefix compares unequal and
  // stays whole.
  if (why.substr(0, kRefusedPrefix.size()) == kRefusedPrefix)
    why.remove_prefix(kRefusedPrefix.size());
  // Copied because why points into job, which ends with this function.
  return std::string(why);
}

std::string SettingText(SettingId id, double value) {
  const SettingInfo& info = InfoOf(id);
  switch (info.kind) {
    case SettingKind::Choice:
      // WithSetting also words values it is about to refuse, so the index may lie past the names;
      // a renderer of 7 then reads as its number.
      if (value >= 0 && value < double(info.choices.size()))
        return std::string(info.choices[size_t(value)]);
      return ExactNumber(value);
    case SettingKind::Toggle: return value != 0 ? "on" : "off";
    default:
      if (id == SettingId::Bound && value == std::numeric_limits<double>::infinity()) return "none";
      return PlainNumber(value);
  }
}

std::string ShownText(SettingId id, const SettingState& state) {
  if (!state.byDefault) return SettingText(id, state.value);
  char text[32];
  // 0.124984 rounds to 0.1250, and %g drops the trailing zero.
  std::snprintf(text, sizeof text, "%.4g", state.value);
  return text;
}
