// The reader of scene files: TOML parsed by toml++, then every key checked against the
// table of keys the format has, with the place of each refusal.

#include "scene/scene_file.h"

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

// Both macros must stand before the include to take effect. With exceptions on, toml::parse
// returns the table itself and throws toml::parse_error, which is what ParseSceneText is written
// for.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

#include "base/vectors.h"
#include "scene/scene_rules.h"

namespace {

// Line and column count from 1, so a line of 0 means that no place is known, and
// SceneError::Describe then leaves the place out.
struct Place {
  int64_t line = 0;
  int64_t column = 0;
};

// A refusal on its way out of the reader.
struct Refusal {
  // Thrown by value and caught by type in ParseSceneText; it has no std::exception base, so a
  // handler for that type would not see it.
  Place place;
  std::string message;
};

Place PlaceOf(const toml::source_region& region) {
  // The root table of an empty text has no place of its own: its start is the file's.
  if (region.begin.line == 0) return {1, 1};
  return {int64_t(region.begin.line), int64_t(region.begin.column)};
}

// Never returns, and the readers below lean on that: after a null check that ends in Refuse or
// RefuseType they use the pointer without an else branch.
[[noreturn]] void Refuse(const toml::source_region& region, std::string message) {
  throw Refusal{PlaceOf(region), std::move(message)};
}

// The article is part of each name because RefuseType puts the text straight after "not".
std::string_view TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    case toml::node_type::none: break;
  }
  return "nothing";
}

// For example, power = "2" in [field] gives "field.power must be a number, not a string", at the
// place of the value.
[[noreturn]] void RefuseType(const toml::node& node, std::string_view name, std::string_view want) {
  Refuse(node.source(), std::string(name) + " must be " + std::string(want) + ", not " +
                            std::string(TypeName(node)));
}

std::string Joined(std::initializer_list<std::string_view> names) {
  std::string text;
  for (std::string_view n : names) {
    if (!text.empty()) text += ", ";
    text += n;
  }
  return text;
}

// Refuses any key of the table that is not one of allowed: a misspelt key must not pass.
void OnlyKeys(const toml::table& table, std::string_view where,
              std::initializer_list<std::string_view> allowed) {
  // toml++ keeps a table sorted by key, so when several keys are unknown the one refused is the
  // first in that order, not the first in the file. The place is that of the key rather than of
  // its value.
  for (auto&& [key, node] : table) {
    bool known = false;
    for (std::string_view a : allowed) known = known || key.str() == a;
    if (!known)
      Refuse(key.source(), "unknown key '" + std::string(key.str()) + "' " + std::string(where) +
                               "; allowed: " + Joined(allowed));
  }
}

// A number key (an integer is taken as the same float), finite.
double Number(const toml::node& node, std::string_view name) {
  double value = 0;
  if (const auto* f = node.as_floating_point())
    value = f->get();
  else if (const auto* i = node.as_integer())
    value = double(i->get());
  else
    RefuseType(node, name, "a number");
  // TOML can spell inf and nan as floats, so a value of the right type may still fail here. An
  // explicit infinity is therefore refused for every number key, field.bound included.
  if (!std::isfinite(value))
    Refuse(node.source(),
           std::string(name) + " must be a finite number, not " + SceneNumberText(value));
  return value;
}

// A checked number: the problem of the rule, if any, is refused at the key's place.
template <typename Rule>
double CheckedNumber(const toml::node& node, std::string_view name, Rule rule) {
  // Number runs first, so a rule sees finite values only. The rule returns nothing when the value
  // is fine, or else the rest of a sentence that begins with the key's name.
  const double value = Number(node, name);
  if (auto problem = rule(value)) Refuse(node.source(), std::string(name) + " " + *problem);
  return value;
}

Vector3 Vector(const toml::node& node, std::string_view name) {
  const toml::array* array = node.as_array();
  if (!array || array->size() != 3) {
    // An array of the wrong length is refused with its length, anything else with its type: at =
    // [1, 2] in the first charge ends in "three numbers, not 2".
    if (array)
      Refuse(node.source(), std::string(name) + " must be [x, y, z], three numbers, not " +
                                std::to_string(array->size()));
    RefuseType(node, name, "[x, y, z], three numbers");
  }
  const std::string element = std::string(name) + " (each of x, y, z)";
  // A braced list is evaluated left to right, so of several bad elements the first is reported, at
  // its own place within the array.
  return {Number((*array)[0], element), Number((*array)[1], element), Number((*array)[2], element)};
}

// The reference points into the parsed tree, so it must not outlive the root table held by
// ParseSceneText; callers that keep the text copy it.
const std::string& String(const toml::node& node, std::string_view name) {
  const auto* s = node.as_string();
  if (!s) RefuseType(node, name, "a string");
  return s->get();
}

bool Boolean(const toml::node& node, std::string_view name) {
  const auto* b = node.as_boolean();
  if (!b) RefuseType(node, name, "true or false");
  return b->get();
}

// One of the names of an enumeration.
template <typename Enum, size_t N>
Enum Choice(const toml::node& node, std::string_view name,
            const std::pair<std::string_view, Enum> (&choices)[N]) {
  // The match is exact, case included. The list of allowed names grows as labels miss, so it is
  // complete by the time the refusal needs it: "Euler" gives must be "euler" or "rk4", not
  // "Euler".
  const std::string& text = String(node, name);
  std::string allowed;
  for (const auto& [label, value] : choices) {
    if (text == label) return value;
    allowed += std::string(allowed.empty() ? "" : " or ") + '"' + std::string(label) + '"';
  }
  Refuse(node.source(), std::string(name) + " must be " + allowed + ", not \"" + text + '"');
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

RGBQUAD Colour(const toml::node& node, std::string_view name) {
  const std::string& text = String(node, name);
  // The length is tested first, so the reads of text[0] and of text[1] to text[6] below stay
  // inside the string.
  bool ok = text.size() == 7 && text[0] == '#';
  int digits[6] = {};
  // Stops at the first character that is no hex digit, since HexDigit gives -1 for it. "#ff8000"
  // yields 15, 15, 8, 0, 0, 0, hence red 15 * 16 + 15 = 255, green 8 * 16 + 0 = 128 and blue 0.
  for (size_t i = 0; ok && i < 6; ++i) ok = (digits[i] = HexDigit(text[i + 1])) >= 0;
  if (!ok)
    Refuse(
        node.source(),
        std::string(name) + " must be a colour \"#rrggbb\" (six hex digits), not \"" + text + '"');
  RGBQUAD c;
  c.rgbRed = uint8_t(digits[0] * 16 + digits[1]);
  c.rgbGreen = uint8_t(digits[2] * 16 + digits[3]);
  c.rgbBlue = uint8_t(digits[4] * 16 + digits[5]);
  return c;
}

const toml::table& Table(const toml::node& node, std::string_view name) {
  const toml::table* t = node.as_table();
  if (!t) RefuseType(node, name, "a table");
  return *t;
}

// These four tables serve both directions: Choice turns a file's text into a value and NameOf
// turns a value back into its text. A new enumerator needs its row here, or the reader refuses its
// name and NameOf returns an empty one. The order of rows is the order in the refusal text.
constexpr std::pair<std::string_view, Integrator> kIntegrators[] = {{"euler", Integrator::Euler},
                                                                    {"rk4", Integrator::Rk4}};
constexpr std::pair<std::string_view, Seeding> kSeedings[] = {{"flux", Seeding::Flux},
                                                              {"rings", Seeding::Rings}};
constexpr std::pair<std::string_view, LineColouring> kColourings[] = {
    {"charges", LineColouring::Charges}, {"strength", LineColouring::Strength}};
constexpr std::pair<std::string_view, SceneRenderer> kRenderers[] = {
    {"discs", SceneRenderer::Discs},
    {"discs-blended", SceneRenderer::DiscsBlended},
    {"pixels", SceneRenderer::Pixels},
    {"pixels-nearest", SceneRenderer::PixelsNearest}};

// The [field] table; the place of field.lines is kept for the limit on lines in all.
void ReadField(const toml::table& t, FieldSettings& f) {
  // A key that is absent leaves its member of f as the caller passed it, so the defaults are those
  // of FieldSettings.
  OnlyKeys(t, "in [field]", {"power", "step", "integrator", "seeding", "lines", "bound", "colour"});
  if (const toml::node* n = t.get("power"))
    f.power = CheckedNumber(*n, "field.power", PowerProblem);
  if (const toml::node* n = t.get("step")) f.step = CheckedNumber(*n, "field.step", StepProblem);
  if (const toml::node* n = t.get("integrator"))
    f.integrator = Choice(*n, "field.integrator", kIntegrators);
  if (const toml::node* n = t.get("seeding")) f.seeding = Choice(*n, "field.seeding", kSeedings);
  if (const toml::node* n = t.get("lines")) {
    // Unlike the other numbers, a float is refused here even when whole, such as 100.0.
    // LinesProblem is asked before the value is narrowed to int32_t.
    const auto* i = n->as_integer();
    if (!i) RefuseType(*n, "field.lines", "a whole number");
    if (auto problem = LinesProblem(i->get())) Refuse(n->source(), "field.lines " + *problem);
    f.lines = int32_t(i->get());
  }
  if (const toml::node* n = t.get("bound"))
    f.bound = CheckedNumber(*n, "field.bound", BoundProblem);
  if (const toml::node* n = t.get("colour")) f.colour = Choice(*n, "field.colour", kColourings);
}

// The index counts from 0 and the messages from 1. A missing key has no place of its own, so its
// refusal points at the charge's table.
FieldCharge ReadCharge(const toml::table& t, size_t index) {
  const std::string name = "charge " + std::to_string(index + 1);
  OnlyKeys(t, "in " + name + " ([[charge]])", {"at", "q", "colour"});
  FieldCharge c;
  c.Colour = kDefaultChargeColour;
  const toml::node* at = t.get("at");
  if (!at) Refuse(t.source(), name + " has no 'at = [x, y, z]', its place in metres");
  c.Position = Vector(*at, name + " at");
  // A component out of range is reported at the whole vector, while one that is not a finite
  // number was already refused at its own place by Vector.
  for (double v : {c.Position.x, c.Position.y, c.Position.z})
    if (auto problem = CoordinateProblem(v)) Refuse(at->source(), name + " at " + *problem);
  const toml::node* q = t.get("q");
  if (!q) Refuse(t.source(), name + " has no 'q', its signed strength (not 0)");
  c.Charge = CheckedNumber(*q, name + " q", StrengthProblem);
  if (const toml::node* n = t.get("colour")) c.Colour = Colour(*n, name + " colour");
  return c;
}

void ReadView(const toml::table& t, StartView& v) {
  OnlyKeys(t, "in [view]",
           {"pos", "forward", "up", "renderer", "view_distance", "anaglyph", "eye_distance"});
  auto finite_vector = [](const toml::node& n, const char* name) {
    const Vector3 v = Vector(n, name);
    for (double c : {v.x, v.y, v.z})
      if (auto problem = CoordinateProblem(c))
        Refuse(n.source(), std::string(name) + " " + *problem);
    return v;
  };
  if (const toml::node* n = t.get("pos")) v.pos = finite_vector(*n, "view.pos");
  if (const toml::node* n = t.get("forward")) v.forward = finite_vector(*n, "view.forward");
  if (const toml::node* n = t.get("up")) v.up = finite_vector(*n, "view.up");
  // A zero viewing direction, or an up along it, leaves the screen without axes.
  Vector3 forward = v.forward, up = v.up;
  // The check works on normalised copies, so the view keeps the lengths given in the file. It runs
  // after all three vectors are read because a given forward must also fit a default up, and the
  // reverse.
  const double forward_length = VecNormalize(forward);
  VecNormalize(up);
  // The cross product of parallel vectors is zero: forward [0, 0, 1] with up [0, 0, 2] gives [0,
  // 0, 0] and is refused.
  const Vector3 right = VecCross(forward, up);
  if (forward_length == 0 || (right.x == 0 && right.y == 0 && right.z == 0)) {
    // Blames forward when it is zero or when the file gives no up to blame, otherwise up. If the
    // chosen key is absent too, the place falls back to the [view] table.
    const toml::node* n = t.get(forward_length == 0 || !t.get("up") ? "forward" : "up");
    Refuse(n ? n->source() : t.source(),
           "view.forward must not be [0, 0, 0] and view.up must not be parallel to it");
  }
  if (const toml::node* n = t.get("renderer")) v.renderer = Choice(*n, "view.renderer", kRenderers);
  if (const toml::node* n = t.get("view_distance"))
    v.viewDistance = CheckedNumber(*n, "view.view_distance", ViewDistanceProblem);
  if (const toml::node* n = t.get("anaglyph")) v.anaglyph = Boolean(*n, "view.anaglyph");
  if (const toml::node* n = t.get("eye_distance"))
    v.eyeDistance = CheckedNumber(*n, "view.eye_distance", EyeDistanceProblem);
}

SceneSpec ReadScene(const toml::table& root, std::string_view file) {
  OnlyKeys(root, "at the top of the file", {"name", "field", "charge", "view"});
  SceneSpec spec;
  // The name defaults to the file's name without directory and extension, "scenes/dipole.toml"
  // giving "dipole", until a name key replaces it.
  spec.name = std::filesystem::path(std::string(file)).stem().string();
  if (const toml::node* n = root.get("name")) spec.name = String(*n, "name");
  // Read before the charges are checked against each other, since those checks need the final step
  // and line settings.
  if (const toml::node* n = root.get("field")) ReadField(Table(*n, "[field]"), spec.field);

  const toml::node* charges = root.get("charge");
  if (!charges)
    Refuse(root.source(), "a scene needs at least one [[charge]] table with at = [x, y, z] and q");
  const toml::array* list = charges->as_array();
  if (!list) RefuseType(*charges, "charge", "tables [[charge]]");
  if (list->empty())
    Refuse(charges->source(),
           "a scene needs at least one [[charge]] table with at = [x, y, z] and q");
  // Counting from 0, the element at kMaxSceneCharges is the first one too many, so the refusal
  // points at it.
  if (list->size() > size_t(kMaxSceneCharges))
    Refuse((*list)[size_t(kMaxSceneCharges)].source(),
           "a scene holds at most " + std::to_string(kMaxSceneCharges) + " charges");
  for (size_t k = 0; k < list->size(); ++k) {
    const std::string name = "charge " + std::to_string(k + 1);
    spec.charges.push_back(ReadCharge(Table((*list)[k], name), k));
  }
  // The later charge of the pair takes the blame. The chained lookups cannot meet null, because
  // the loop above has accepted every element as a table with an at key.
  if (auto pair = ChargesTooClose(spec.charges, spec.field.step))
    Refuse((*list)[pair->second].as_table()->get("at")->source(),
           "charge " + std::to_string(pair->second + 1) + " " +
               TooCloseProblem(pair->first, spec.field.step));
  if (auto k = ChargeOverLineLimit(spec.charges, spec.field))
    Refuse((*list)[*k].source(), "charge " + std::to_string(*k + 1) + " " + LineLimitProblem());

  if (const toml::node* n = root.get("view")) ReadView(Table(*n, "[view]"), spec.view);
  return spec;
}

}  // namespace

std::string SceneError::Describe() const {
  if (line <= 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

// Returns either the scene or an error with its place. Only parse errors and refusals become a
// SceneError; other exceptions, such as a failed allocation, pass through to the caller.
SceneResult ParseSceneText(std::string_view text, std::string_view file) {
  SceneError error;
  error.file = std::string(file);
  try {
    const toml::table root = toml::parse(text, file);
    return ReadScene(root, file);
  } catch (const toml::parse_error& e) {
    const Place place = PlaceOf(e.source());
    error.line = place.line;
    error.column = place.column;
    error.message = "not a TOML file: " + std::string(e.description());
  } catch (const Refusal& r) {
    error.line = r.place.line;
    error.column = r.place.column;
    error.message = r.message;
  }
  return error;
}

namespace {

// Gives an empty view for a value without a row. The labels are string literals, so the returned
// view stays valid for the whole run.
template <typename Enum, size_t N>
std::string_view NameOf(Enum value, const std::pair<std::string_view, Enum> (&choices)[N]) {
  for (const auto& [label, v] : choices)
    if (v == value) return label;
  return {};
}

}  // namespace

std::string_view IntegratorName(Integrator integrator) { return NameOf(integrator, kIntegrators); }
std::string_view SeedingName(Seeding seeding) { return NameOf(seeding, kSeedings); }
std::string_view LineColouringName(LineColouring colouring) {
  return NameOf(colouring, kColourings);
}
std::string_view SceneRendererName(SceneRenderer renderer) { return NameOf(renderer, kRenderers); }

// The inverse of SceneRendererName, with the same exact match as the file reader, but an unknown
// name gives nullopt instead of a refusal, leaving the message to the caller.
std::optional<SceneRenderer> SceneRendererNamed(std::string_view name) {
  for (const auto& [label, v] : kRenderers)
    if (label == name) return v;
  return std::nullopt;
}
