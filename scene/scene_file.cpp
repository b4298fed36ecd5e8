// The reader of scene files: TOML parsed by toml++, then every key checked against the
// table of keys the format has, with the place of each refusal.

#include "scene/scene_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/one_line.h"
#include "base/vectors.h"
#include "scene/detail/toml.h"
#include "scene/scene_names.h"
#include "scene/scene_rules.h"

namespace {

struct Place {
  int64_t line = 0;
  int64_t column = 0;
};

// A refusal on its way out of the reader.
struct Refusal {
  Place place;
  std::string message;
  std::string file;  // a charge file's path; empty: the scene file
};

Place PlaceOf(const toml::source_region& region) {
  // The root table of an empty text has no place of its own: its start is the file's.
  if (region.begin.line == 0) return {1, 1};
  return {int64_t(region.begin.line), int64_t(region.begin.column)};
}

// The file is left empty, which Parse takes as the scene file. The throw unwinds all the readers
// at once, so none of them has to pass an error back.
[[noreturn]] void Refuse(const toml::source_region& region, std::string message) {
  throw Refusal{PlaceOf(region), std::move(message), {}};
}

// The article is part of the name so that it fits straight into "must be a string, not an array".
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

// The text in want brings its own article, if it needs one, since it is set directly after "must
// be".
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
  // TOML can write inf and nan as floats, so the type check alone does not rule them out.
  if (!std::isfinite(value))
    Refuse(node.source(),
           std::string(name) + " must be a finite number, not " + SceneNumberText(value));
  return value;
}

// A checked number: the problem of the rule, if any, is refused at the key's place.
template <typename Rule>
double CheckedNumber(const toml::node& node, std::string_view name, Rule rule) {
  // Number has already refused infinities and NaN, so the rule is asked about finite values only.
  // It returns nothing to accept, or the words that follow the key's name in the message.
  const double value = Number(node, name);
  if (auto problem = rule(value)) Refuse(node.source(), std::string(name) + " " + *problem);
  return value;
}

Vector3 Vector(const toml::node& node, std::string_view name) {
  const toml::array* array = node.as_array();
  if (!array || array->size() != 3) {
    // An array of the wrong length is told its count, as "not an array" would mislead. Refuse does
    // not return, so the call below it is reached by other types only.
    if (array)
      Refuse(node.source(), std::string(name) + " must be [x, y, z], three numbers, not " +
                                std::to_string(array->size()));
    RefuseType(node, name, "[x, y, z], three numbers");
  }
  const std::string element = std::string(name) + " (each of x, y, z)";
  // The three share one name in messages; the place tells them apart, because Number refuses at
  // the element's own position.
  return {Number((*array)[0], element), Number((*array)[1], element), Number((*array)[2], element)};
}

// The reference points into the parsed tree and is good only while the root table in Parse lives;
// copy the string to keep it.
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
  const std::string& text = String(node, name);
  std::string allowed;
  // The list of allowed names grows during the search and is used only when no label matched. The
  // comparison is exact, including case.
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
  // The length is tested first, so the index below, at most 6, stays inside the text.
  bool ok = text.size() == 7 && text[0] == '#';
  int digits[6] = {};
  // The first character that is no hex digit gives -1 and ends the loop; i + 1 steps over the '#'.
  for (size_t i = 0; ok && i < 6; ++i) ok = (digits[i] = HexDigit(text[i + 1])) >= 0;
  if (!ok)
    Refuse(
        node.source(),
        std::string(name) + " must be a colour \"#rrggbb\" (six hex digits), not \"" + text + '"');
  RGBQUAD c;
  // Two digits make one byte: "#ff8000" gives the digits 15, 15, 8, 0, 0, 0, hence red 15 * 16 +
  // 15 = 255, green 8 * 16 + 0 = 128 and blue 0.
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

// The [field] table; the place of field.lines is kept for the limit on lines in all.
void ReadField(const toml::table& t, FieldSettings& f) {
  OnlyKeys(t, "in [field]",
           {"power", "step", "integrator", "seeding", "lines", "bound", "colour", "plane",
            "equipotentials", "tolerance", "charge_unit", "max_points", "accuracy", "radius"});
  // A key that is absent leaves its setting in f as it came in, here and in the blocks below, so
  // the defaults are those of FieldSettings.
  if (const toml::node* n = t.get("power"))
    f.power = CheckedNumber(*n, "field.power", PowerProblem);
  if (const toml::node* n = t.get("step")) f.step = CheckedNumber(*n, "field.step", StepProblem);
  if (const toml::node* n = t.get("integrator"))
    f.integrator = Choice(*n, "field.integrator", kIntegrators);
  if (const toml::node* n = t.get("seeding")) f.seeding = Choice(*n, "field.seeding", kSeedings);
  if (const toml::node* n = t.get("lines")) {
    // No float is taken for a count: 20.0 is refused although it is whole.
    const auto* i = n->as_integer();
    if (!i) RefuseType(*n, "field.lines", "a whole number");
    // The limit is checked on the parsed integer, before the cast to 32 bits below could change
    // its value.
    if (auto problem = LinesProblem(i->get())) Refuse(n->source(), "field.lines " + *problem);
    f.lines = int32_t(i->get());
  }
  if (const toml::node* n = t.get("bound"))
    f.bound = CheckedNumber(*n, "field.bound", BoundProblem);
  if (const toml::node* n = t.get("colour")) f.colour = Choice(*n, "field.colour", kColourings);
  if (const toml::node* n = t.get("plane")) {
    f.plane = Vector(*n, "field.plane");
    for (double c : {f.plane.x, f.plane.y, f.plane.z})
      if (auto problem = CoordinateProblem(c)) Refuse(n->source(), "field.plane " + *problem);
    // A zero vector has no direction and so defines no plane. The comparison is exact; a tiny
    // normal passes.
    if (f.plane.x == 0 && f.plane.y == 0 && f.plane.z == 0)
      Refuse(n->source(), "field.plane, the plane's normal, must not be [0, 0, 0]");
  }
  if (const toml::node* n = t.get("accuracy"))
    f.accuracy = CheckedNumber(*n, "field.accuracy", AccuracyProblem);
  if (const toml::node* n = t.get("radius"))
    f.radius = CheckedNumber(*n, "field.radius", RadiusProblem);
  // This rule ties two keys together, so it has to wait until both are read. It also runs on
  // defaults: a power given alone can clash with the default step.
  if (auto problem = StepPowerProblem(f.step, f.power)) {
    // The message speaks of the step, so its key is the place to point at; without that key the
    // [field] table stands in.
    const toml::node* n = t.get("step");
    Refuse(n ? n->source() : t.source(), "field.step " + *problem);
  }
  if (const toml::node* n = t.get("equipotentials")) {
    const auto* i = n->as_integer();
    if (!i) RefuseType(*n, "field.equipotentials", "a whole number");
    // The range is tested on the 64-bit value, so a huge number is refused here instead of
    // wrapping in the cast to int32_t.
    if (i->get() < 0 || i->get() > kMaxEquipotentials)
      Refuse(n->source(), "field.equipotentials must be from 0 to " +
                              std::to_string(kMaxEquipotentials) + ", not " +
                              std::to_string(i->get()));
    f.equipotentials = int32_t(i->get());
  }
  if (const toml::node* n = t.get("tolerance"))
    f.tolerance = CheckedNumber(*n, "field.tolerance", ToleranceProblem);
  if (const toml::node* n = t.get("charge_unit"))
    f.chargeUnit = CheckedNumber(*n, "field.charge_unit", ChargeUnitProblem);
  if (const toml::node* n = t.get("max_points")) {
    const auto* i = n->as_integer();
    if (!i) RefuseType(*n, "field.max_points", "a whole number");
    if (auto problem = MaxPointsProblem(i->get()))
      Refuse(n->source(), "field.max_points " + *problem);
    f.maxPoints = int32_t(i->get());
  }
}

// The index counts from 0 and the name in messages from 1. Only the colour has a default; at and q
// must be given.
FieldCharge ReadCharge(const toml::table& t, size_t index) {
  const std::string name = "charge " + std::to_string(index + 1);
  OnlyKeys(t, "in " + name + " ([[charge]])", {"at", "q", "colour"});
  FieldCharge c;
  c.Colour = kDefaultChargeColour;
  const toml::node* at = t.get("at");
  if (!at) Refuse(t.source(), name + " has no 'at = [x, y, z]', its place in metres");
  c.Position = Vector(*at, name + " at");
  // Vector has made sure of three finite numbers; this adds the limit on their size, and refuses
  // at the whole array, not at the element.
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
           {"pos", "forward", "up", "renderer", "view_distance", "anaglyph", "eye_distance",
            "arrows", "background", "labels", "title", "legend", "colour_bar", "scale_bar"});
  // Finiteness comes from Vector, by way of Number; the loop adds the same coordinate rule that a
  // charge's place has to meet.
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
  const double forward_length = VecNormalize(forward);
  VecNormalize(up);
  // The cross product vanishes when the two are parallel or opposite: forward (0, 0, -1) with up
  // (0, 0, 1) gives (0, 0, 0). Given and default vectors mix here, so a forward alone can clash
  // with the default up.
  const Vector3 right = VecCross(forward, up);
  if (forward_length == 0 || (right.x == 0 && right.y == 0 && right.z == 0)) {
    // The blame goes to up only if it was given and forward is not zero; otherwise it goes to
    // forward. If the chosen key is absent, the place is that of the [view] table.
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
  if (const toml::node* n = t.get("arrows")) v.arrows = Boolean(*n, "view.arrows");
  if (const toml::node* n = t.get("background"))
    v.background = Choice(*n, "view.background", kPapers);
  if (const toml::node* n = t.get("labels")) v.labels = Boolean(*n, "view.labels");
  if (const toml::node* n = t.get("title")) v.title = Boolean(*n, "view.title");
  if (const toml::node* n = t.get("legend")) v.legend = Boolean(*n, "view.legend");
  if (const toml::node* n = t.get("colour_bar")) v.colourBar = Boolean(*n, "view.colour_bar");
  if (const toml::node* n = t.get("scale_bar")) v.scaleBar = Boolean(*n, "view.scale_bar");
  // Whether a key was given counts, not its value: writing out the default position also sets
  // this.
  v.placed = t.get("pos") || t.get("forward") || t.get("up");
}

// Where a charge was given: a [[charge]] table's at, or a record of a charge file.
struct Origin {
  int32_t file = -1;  // index into the charge files' paths; -1: the scene file
  Place place;
};

// The path of a charge file, resolved against the folder of the scene file: relative, and
// within that folder once "." and ".." are taken out, so that a scene cannot reach other
// files of its reader.
std::string ChargeFilePath(const toml::node& node, const std::string& name,
                           std::string_view scene_file) {
  const std::string& given = String(node, name + " path");
  // The folding is done on the text alone, without looking at the disk: "a/../b.csv" becomes
  // "b.csv", while "a/../../b.csv" becomes "../b.csv".
  const std::filesystem::path path = std::filesystem::path(given).lexically_normal();
  // After the folding, a ".." that leads out of the folder can stand only at the front of a
  // relative path, so the first part is enough to test. An empty path has no first part to read.
  const bool outside = !path.empty() && *path.begin() == "..";
  // The root name matters on Windows, where "C:b.csv" is not absolute and yet leaves the folder. A
  // path of "." comes from texts such as "a/.." and names the folder itself.
  if (given.empty() || path.is_absolute() || path.has_root_name() || outside || path == ".")
    Refuse(node.source(), name + " path must name a file relative to the scene file's folder " +
                              "and within it, not \"" + given + '"');
  // For the scene "demo/a.toml" the path "q.csv" becomes "demo/q.csv". A scene file without a
  // folder has an empty parent, and the path stays as it is.
  return (std::filesystem::path(std::string(scene_file)).parent_path() / path).string();
}

// One [[charge_file]]: its settings, then its charges, appended with their origins.
void ReadChargeFile(const toml::table& t, size_t index, std::string_view scene_file,
                    const ChargeFileReader* reader, ChargeArray& charges,
                    std::vector<Origin>& origins, std::vector<std::string>& paths) {
  const std::string name = "charge_file " + std::to_string(index + 1);
  OnlyKeys(t, "in " + name + " ([[charge_file]])",
           {"path", "format", "scale", "q_scale", "colour"});
  const toml::node* p = t.get("path");
  if (!p) Refuse(t.source(), name + " has no 'path', the file of its charges");
  const std::string path = ChargeFilePath(*p, name, scene_file);
  ChargeFileSettings settings;
  // A format that is given wins over the extension, so a file of any name can be read.
  if (const toml::node* n = t.get("format")) {
    settings.format = Choice(*n, name + " format", kChargeFormats);
  } else {
    std::string extension = std::filesystem::path(path).extension().string();
    // The cast is needed because tolower is undefined for negative values other than EOF, which a
    // plain char above 127 may be. Lower case lets ".PQR" pass as ".pqr".
    for (char& c : extension) c = char(std::tolower(uint8_t(c)));
    if (extension == ".pqr")
      settings.format = ChargeFormat::Pqr;
    else if (extension == ".csv")
      settings.format = ChargeFormat::Csv;
    else
      Refuse(p->source(), name + " has no format: give format = \"pqr\" or \"csv\", or a " +
                              "path ending in .pqr or .csv");
  }
  // Returns nothing to accept the value. Despite its name it also refuses negative numbers. The
  // limit stands in the message as text, so the message has to follow any change of
  // kMaxSceneCoordinate.
  const auto nonzero_finite = [](double v) -> std::optional<std::string> {
    if (v > 0 && v <= kMaxSceneCoordinate) return std::nullopt;
    return "must be a number above 0 and at most 1e+06, not " + SceneNumberText(v);
  };
  // The default scale depends on the format, which must therefore be settled first; a scale in the
  // table then replaces it.
  settings.scale = DefaultChargeScale(settings.format);
  if (const toml::node* n = t.get("scale"))
    settings.scale = CheckedNumber(*n, name + " scale", nonzero_finite);
  if (const toml::node* n = t.get("q_scale")) {
    // The factor on the charges has to pass the same rule as a single charge's q.
    settings.qScale =
        CheckedNumber(*n, name + " q_scale", [](double v) { return StrengthProblem(v); });
  }
  settings.colour = kDefaultChargeColour;
  if (const toml::node* n = t.get("colour")) settings.colour = Colour(*n, name + " colour");

  // Without a reader the table's own keys have still been checked by now, so a mistake in them is
  // reported ahead of this refusal.
  if (!reader)
    Refuse(t.source(), name + ": charge files are read only with a scene file read from disk");
  std::string text;
  // The reader fills text, or returns the reason why it could not.
  if (auto why = (*reader)(path, text)) {
    // The refusal names the charge file, in which there is no line to point to, so the place of
    // the table in the scene file goes into the message instead.
    const Place at = PlaceOf(t.source());
    throw Refusal{
        {},
        *why + " (" + name + " of " + std::string(scene_file) + ":" + std::to_string(at.line) + ")",
        path};
  }
  // The room left shrinks from file to file, so the limit holds for the scene as a whole. The min
  // keeps the unsigned subtraction from wrapping round below zero.
  const size_t room = size_t(kMaxSceneCharges) - std::min(charges.size(), size_t(kMaxSceneCharges));
  ChargeFileResult read = ParseChargeText(text, settings, room);
  // A problem in the text is placed by the charge file's own line and column, and carries its path
  // so that Parse names that file.
  if (auto* bad = std::get_if<ChargeFileProblem>(&read))
    throw Refusal{{bad->line, bad->column}, bad->message, path};
  // The path is appended before the loop because the origins refer to it as the last entry,
  // paths.size() - 1.
  paths.push_back(path);
  // Charges and origins must grow together: the checks in ReadScene look up the origin of charge k
  // at the same index k.
  for (const ChargeRecord& r : std::get<std::vector<ChargeRecord>>(read)) {
    charges.push_back(r.charge);
    origins.push_back({int32_t(paths.size() - 1), {r.line, r.column}});
  }
}

Scene ReadScene(const toml::table& root, std::string_view file, const ChargeFileReader* reader) {
  OnlyKeys(root, "at the top of the file", {"name", "field", "charge", "charge_file", "view"});
  Scene setup;
  // The file's name without folder and extension is the default: "demo/dipole.toml" gives
  // "dipole". A name key replaces it.
  setup.name = std::filesystem::path(std::string(file)).stem().string();
  if (const toml::node* n = root.get("name")) setup.name = String(*n, "name");
  // The settings are read ahead of the charges because the checks on spacing and on the line
  // limit, further down, use them.
  if (const toml::node* n = root.get("field")) ReadField(Table(*n, "[field]"), setup.field);

  const char* const none =
      "a scene needs at least one [[charge]] table with at = [x, y, z] and q, or a "
      "[[charge_file]]";
  const toml::node* charges = root.get("charge");
  const toml::node* files = root.get("charge_file");
  if (!charges && !files) Refuse(root.source(), none);
  std::vector<Origin> origins;
  std::vector<std::string> paths;
  if (charges) {
    const toml::array* list = charges->as_array();
    if (!list) RefuseType(*charges, "charge", "tables [[charge]]");
    // An empty list passes when charge files are given, since they may supply the charges; the sum
    // is checked after they are read.
    if (list->empty() && !files) Refuse(charges->source(), none);
    // Indices start at 0, so the element at the index of the limit is the first one too many, and
    // the refusal points at it. Testing before the loop avoids reading charges in vain.
    if (list->size() > size_t(kMaxSceneCharges))
      Refuse((*list)[size_t(kMaxSceneCharges)].source(),
             "a scene holds at most " + std::to_string(kMaxSceneCharges) + " charges");
    // These charges go in before those of any charge file, so a charge from a table has the same
    // index in the list and in setup.charges. The line limit below relies on it.
    for (size_t k = 0; k < list->size(); ++k) {
      const std::string name = "charge " + std::to_string(k + 1);
      setup.charges.push_back(ReadCharge(Table((*list)[k], name), k));
      // Neither pointer can be null here: Table has refused anything but a table, and ReadCharge a
      // table without at.
      origins.push_back({-1, PlaceOf((*list)[k].as_table()->get("at")->source())});
    }
  }
  if (files) {
    const toml::array* list = files->as_array();
    if (!list) RefuseType(*files, "charge_file", "tables [[charge_file]]");
    for (size_t k = 0; k < list->size(); ++k) {
      const std::string name = "charge_file " + std::to_string(k + 1);
      ReadChargeFile(Table((*list)[k], name), k, file, reader, setup.charges, origins, paths);
    }
    // Reached with no charge when the files hold no records and the scene file has no charge
    // tables of its own.
    if (setup.charges.empty())
      Refuse(files->source(), "the charge files hold no charge; " + std::string(none));
  }
  // Charges are numbered through the whole scene but placed where they were written: after two
  // [[charge]] tables, charge 4 is the second record of the first charge file, and the message
  // points there.
  const auto refuse_at = [&](size_t k, const std::string& problem) {
    const Origin& o = origins[k];
    throw Refusal{o.place, "charge " + std::to_string(k + 1) + " " + problem,
                  o.file < 0 ? std::string() : paths[size_t(o.file)]};
  };
  // The second charge of the pair gives the place, and the index of the first goes into the text
  // of the problem.
  if (auto pair = ChargesTooClose(setup.charges, setup.field.step))
    refuse_at(pair->second, TooCloseProblem(pair->first, setup.field.step));
  if (auto k = ChargeOverLineLimit(setup.charges, setup.field)) {
    // A charge of the scene file is refused at its whole table, not at its at key, as the problem
    // is not its position. A file index of -1 implies that charges is a list, so as_array is not
    // null.
    if (origins[*k].file < 0)
      Refuse((*charges->as_array())[*k].source(),
             "charge " + std::to_string(*k + 1) + " " + LineLimitProblem());
    refuse_at(*k, LineLimitProblem());
  }

  // The view comes last, so a mistake among the charges is reported before one in the camera.
  if (const toml::node* n = root.get("view")) ReadView(Table(*n, "[view]"), setup.view);
  return setup;
}

// The message as one line of reasonable length: control characters (from the text, the
// parser's description or a quoted key) written as escapes, a long message cut short.
std::string ShortLine(const std::string& message) {
  constexpr size_t kLongest = 400;
  std::string line = OneLine(message);
  if (line.size() <= kLongest) return line;
  // The limit counts bytes, and UTF-8 continuation bytes have 10 as their top bits. If a
  // three-byte character fills bytes 399 to 401, byte 400 is a continuation, the cut moves back to
  // 399 and the character is dropped whole.
  size_t cut = kLongest;
  while (cut > 0 && (uint8_t(line[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return line.substr(0, cut) + "...";
}

}  // namespace

std::string SceneError::Describe() const {
  if (line <= 0) return OneLine(file + ": " + message);
  return OneLine(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message);
}

namespace {

// Both kinds of refusal end here, as an error value in the result; other exceptions, such as
// running out of memory, pass through to the caller.
SceneResult Parse(std::string_view text, std::string_view file, const ChargeFileReader* reader) {
  SceneError error;
  error.file = std::string(file);
  try {
    // The tree has to stay alive during ReadScene, whose helpers hand out references into it.
    const toml::table root = toml::parse(text, file);
    return ReadScene(root, file, reader);
  } catch (const toml::parse_error& e) {
    const Place place = PlaceOf(e.source());
    error.line = place.line;
    error.column = place.column;
    error.message = ShortLine("not a TOML file: " + std::string(e.description()));
  } catch (const Refusal& r) {
    // The place of such a refusal counts in the charge file, so the name has to change with it, or
    // the line would point into the wrong text.
    if (!r.file.empty()) error.file = r.file;
    error.line = r.place.line;
    error.column = r.place.column;
    error.message = ShortLine(r.message);
  }
  return error;
}

}  // namespace

// The null reader makes a [[charge_file]] table a refusal, so parsing a text this way opens no
// other file.
SceneResult ParseSceneText(std::string_view text, std::string_view file) {
  return Parse(text, file, nullptr);
}

// The reader is used during the call only; no pointer to it is kept.
SceneResult ParseSceneText(std::string_view text, std::string_view file,
                           const ChargeFileReader& reader) {
  return Parse(text, file, &reader);
}

namespace {

// Searches the same tables that Choice reads by, so a name returned here is one the reader accepts
// for that value. A value missing from the table gives an empty name.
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
std::string_view PaperName(Paper paper) { return NameOf(paper, kPapers); }

// The match is exact, including case, and an unknown name gives nothing, which leaves the error
// message to the caller.
std::optional<SceneRenderer> SceneRendererNamed(std::string_view name) {
  for (const auto& [label, v] : kRenderers)
    if (label == name) return v;
  return std::nullopt;
}
