/*
 * Checks the writer that turns a Scene back into scene text, by parsing what it wrote and
 * comparing the result with the scene that went in. WriteSceneText is driven in two modes: with an
 * empty original it writes a clean file, and with an original text it edits that text. The helpers
 * Parsed and Written unwrap the result variants and record a test failure on an error, so a test
 * that expects a refusal calls WriteSceneText directly. Fixed cases pin exact text, comments and
 * refusals, and a seeded generator then covers scenes nobody wrote by hand.
 */
#include "scene/scene_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scene/scene_difference.h"

namespace {

// Only a name to hand to the parser and the writer beside a text held in memory; the tests do not
// create such a file.
const std::string kFile = "dir/edited.toml";

// Binary mode keeps line endings as they are on disk, which the byte for byte comparison of the
// presets depends on. A file that cannot be opened gives an empty string.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Held as a ChargeFileReader object because Parsed and Written take the reader by pointer, with
// null choosing the overloads without one.
const ChargeFileReader kDiskReader = [](const std::string& path, std::string& text) {
  return ReadChargeFileText(path, text);
};

// On a parse error the failure is recorded with the text that caused it and a default Scene is
// returned, so the calling test runs on and may report follow-on failures.
Scene Parsed(const std::string& text, const std::string& file,
             const ChargeFileReader* reader = nullptr) {
  SceneResult r = reader ? ParseSceneText(text, file, *reader) : ParseSceneText(text, file);
  if (const auto* e = std::get_if<SceneError>(&r)) ADD_FAILURE() << e->Describe() << "\n" << text;
  return std::holds_alternative<Scene>(r) ? std::get<Scene>(r) : Scene{};
}

// A refusal is recorded as a failure and gives an empty string. The original must be the text the
// scene was edited from, or empty for a clean file.
std::string Written(const Scene& scene, const std::string& original, const std::string& file,
                    const ChargeFileReader* reader = nullptr) {
  SceneWriteResult r = reader ? WriteSceneText(scene, original, file, *reader)
                              : WriteSceneText(scene, original, file);
  if (const auto* e = std::get_if<SceneWriteError>(&r)) ADD_FAILURE() << e->message;
  return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::string();
}

// The text is used only in the failure message; the comparison is between the two scenes.
void ExpectSame(const Scene& read, const Scene& want, const std::string& text) {
  const std::optional<std::string> difference = SceneDifference(read, want);
  EXPECT_FALSE(difference) << "differs in " << difference.value_or("") << ":\n" << text;
}

// Splits at the newline alone, so a carriage return would stay at the end of its line. A last line
// without a newline is still returned.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The whole line must match, spaces included, so an expected line also pins the column of its
// trailing comment.
bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : LinesOf(text))
    if (l == line) return true;
  return false;
}

// Every preset: unchanged, the file comes back byte for byte; written clean, it reads back
// as the same scene. The charge file's scene is read and written with the disk reader.
TEST(WriteSceneText, PresetsComeBackUnchangedAndCleanFilesReadBackEqual) {
  // Counted so that a wrong or empty directory fails the check at the end instead of passing with
  // nothing tested.
  int presets = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FIELDLINES_SCENES_DIR)) {
    if (entry.path().extension() != ".toml") continue;
    ++presets;
    SCOPED_TRACE(entry.path().string());
    const std::string path = entry.path().string();
    const std::string original = FileText(entry.path());
    const Scene scene = Parsed(original, path, &kDiskReader);
    EXPECT_EQ(Written(scene, original, path, &kDiskReader), original);
    const std::string clean = Written(scene, "", path);
    ExpectSame(Parsed(clean, path), scene, clean);
  }
  EXPECT_GE(presets, 9);
}

// Each comment's text occurs once, so a plain search tells whether it survived an edit. The
// padding before the trailing comments matters too, since the expected lines below repeat it.
const std::string kCommented = R"(# A scene to edit: three charges on a line.

name = "Edited"  # the title

[field]
step = 0.01   # metres
lines = 40    # per unit charge
              # (the comment's second line)

# The first charge.
[[charge]]
at = [0.0, -0.1, 0.0]  # left
q = 1                  # an integer that reads as 1.0
colour = "#ff0000"

# The second charge.
[[charge]]
at = [0.0, 0.1, 0.0]   # right
q = -1.0

# The third charge.
[[charge]]
at = [0.2, 0.0, 0.0]
q = 0.5
)";

// The strings in goneComments must run from the hash to the end of the line, as the test cuts
// them. An empty lines list leaves only the read-back and the comments to check.
struct EditCase {
  std::string name;
  std::function<void(Scene&)> edit;
  std::vector<std::string> goneComments;  // comments of the parts edited away
  std::vector<std::string> lines;         // lines the edited file holds
};

// Each edit reads back as the edited scene, keeps every comment of what it did not take
// out, and writes a changed value in place beside its comment.
TEST(WriteSceneText, EditsReadBackAndKeepTheComments) {
  // A replaced value keeps its comment's column where it fits: "q = 1" and 18 spaces becomes "q =
  // 2.0" and 16, both 23 characters. The longer name in the rename case overruns the column and is
  // left one space. Values not edited keep their spelling, such as the integer q.
  const std::vector<EditCase> cases = {
      {"move a charge",
       [](Scene& s) {
         s.charges[0].Position = {0.3, -0.1, 0.0};
       },
       {},
       {"at = [0.3, -0.1, 0.0]  # left", "q = 1                  # an integer that reads as 1.0"}},
      {"change q",
       [](Scene& s) { s.charges[0].Charge = 2; },
       {},
       {"q = 2.0                # an integer that reads as 1.0"}},
      {"remove the second charge",
       [](Scene& s) { s.charges.erase(s.charges.begin() + 1); },
       {"# The second charge.", "# right"},
       {}},
      {"remove the last charge",
       [](Scene& s) { s.charges.pop_back(); },
       {"# The third charge."},
       {}},
      {"add a charge",
       [](Scene& s) {
         // The colour's bytes are in the order blue, green, red: {16, 32, 64, 0} is hex 10, 20, 40
         // and is written as "#402010".
         s.charges.push_back({{0.0, 0.0, 0.3}, -0.25, {16, 32, 64, 0}});
       },
       {},
       {"[[charge]]", "at = [0.0, 0.0, 0.3]", "q = -0.25", "colour = \"#402010\""}},
      {"change step and lines",
       [](Scene& s) {
         s.field.step = 0.02;
         s.field.lines = 60;
       },
       {},
       {"step = 0.02   # metres", "lines = 60    # per unit charge"}},
      {"add a bound at the end of [field]",
       [](Scene& s) { s.field.bound = 1.5; },
       {},
       {"bound = 1.5"}},
      {"place the view",
       [](Scene& s) {
         // Needed with the position, since a view moved but not placed is refused. Forward and up
         // are not set here, yet the expected lines include them with their defaults.
         s.view.placed = true;
         s.view.pos = {-1.5, 0.0, 0.0};
       },
       {},
       {"[view]", "pos = [-1.5, 0.0, 0.0]", "forward = [1.0, 0.0, 0.0]", "up = [0.0, 0.0, 1.0]"}},
      {"change the renderer",
       [](Scene& s) { s.view.renderer = SceneRenderer::Pixels; },
       {},
       {"[view]", "renderer = \"pixels\""}},
      {"rename",
       [](Scene& s) { s.name = "A \"quoted\" name"; },
       {},
       {"name = \"A \\\"quoted\\\" name\" # the title"}},
  };
  const Scene original = Parsed(kCommented, kFile);
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that no edit carries over into the next.
    Scene edited = original;
    c.edit(edited);
    const std::string text = Written(edited, kCommented, kFile);
    ExpectSame(Parsed(text, kFile), edited, text);
    for (const std::string& line : LinesOf(kCommented)) {
      // Cuts at the first hash, even one inside a string: the first charge's colour line yields
      // #ff0000 and its closing quote. It passes as a comment that must stay because no case
      // changes that colour.
      const size_t hash = line.find('#');
      if (hash == std::string::npos) continue;
      const std::string comment = line.substr(hash);
      bool gone = false;
      for (const std::string& g : c.goneComments) gone = gone || comment == g;
      // Tests both directions: a comment listed as gone must be absent, and one not listed must be
      // present.
      EXPECT_EQ(text.find(comment) != std::string::npos, !gone) << comment << "\n" << text;
    }
    for (const std::string& line : c.lines)
      EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
  }
}

TEST(WriteSceneText, UnsetValuesTakeTheirKeysOut) {
  const std::string original =
      "[field]\nbound = 2.0   # metres\n              # (more)\nradius = 0.5\n\n[[charge]]\n"
      "at = [0.0, 0.0, 0.0]\nq = 1.0\n\n[view]\npos = [-1.0, 0.0, 0.0]\nlabels = true\n";
  Scene scene = Parsed(original, kFile);
  // Infinity stands for no bound, so the key has to leave the file rather than be written with a
  // value.
  scene.field.bound = std::numeric_limits<double>::infinity();
  // Resets the whole view, which drops the position; labels is then set again so that the [view]
  // table still has a key to hold.
  scene.view = StartView{};
  scene.view.labels = true;
  const std::string text = Written(scene, original, kFile);
  ExpectSame(Parsed(text, kFile), scene, text);
  // The bound's comment and its continuation line go with the key, while the radius below and the
  // blank lines between tables stay.
  EXPECT_EQ(text,
            "[field]\nradius = 0.5\n\n[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1.0\n\n[view]\n"
            "labels = true\n");
}

struct LayoutCase {
  std::string name;
  std::string original;
  std::function<void(Scene&)> edit;
  std::string want;  // the text written; empty: the edit is refused
};

// Files laid out other than the presets: the exact text of each edit, or its refusal.
TEST(WriteSceneText, EditsOfOtherLayouts) {
  // A smallest valid scene, joined to the layouts under test so that each has a charge.
  const std::string one = "[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1.0\n";
  const std::vector<LayoutCase> cases = {
      {"inline charges take replaced values and new keys",
       "charge = [{ at = [0.0, 0.0, 0.0], q = 1 }, { at = [1.0, 0.0, 0.0], q = -1 }]\n",
       [](Scene& s) {
         // Only the edited value changes form: q = 1 becomes 2.0, while the second charge's -1
         // stays an integer and gains a colour key.
         s.charges[0].Charge = 2;
         s.charges[1].Colour = {0, 255, 0, 0};
       },
       "charge = [{ at = [0.0, 0.0, 0.0], q = 2.0 }, { at = [1.0, 0.0, 0.0], q = -1, colour = "
       "\"#00ff00\" }]\n"},
      {"an inline array of charges loses none",
       "charge = [{ at = [0.0, 0.0, 0.0], q = 1 }, { at = [1.0, 0.0, 0.0], q = -1 }]\n",
       [](Scene& s) { s.charges.pop_back(); }, ""},
      {"an inline view takes a new key before its brace", "view = { labels = true }\n" + one,
       [](Scene& s) { s.view.title = true; }, "view = { labels = true, title = true }\n" + one},
      {"a file without a last newline gets one, and [field] before the first table",
       "# Charges.\n[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1.0",
       [](Scene& s) { s.field.lines = 20; },
       "[field]\nlines = 20\n\n# Charges.\n[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1.0\n"},
      {"lines ending in CR LF stay so",
       "[field]\r\nstep = 0.01 # m\r\n\r\n[[charge]]\r\nat = [0.0, 0.0, 0.0]\r\nq = 1.0\r\n",
       [](Scene& s) {
         s.field.step = 0.002;
         // Adds a key the file does not have, so its new line must end in CR LF like its
         // neighbours.
         s.field.bound = 1;
       },
       "[field]\r\nstep = 0.002 # m\r\nbound = 1.0\r\n\r\n[[charge]]\r\nat = [0.0, 0.0, 0.0]\r\n"
       "q = 1.0\r\n"},
      {"a new name goes above the first table's comment", "# The top.\n\n# Charges.\n" + one,
       [](Scene& s) { s.name = "Named"; }, "# The top.\n\nname = \"Named\"\n\n# Charges.\n" + one},
      {"the last table goes with the blank lines above it",
       one + "\n# The second.\n[[charge]]\nat = [1.0, 0.0, 0.0]\nq = -1.0\n",
       [](Scene& s) { s.charges.pop_back(); }, one},
      {"a multi-line value is replaced whole",
       "[field]\nplane = [\n  1.0,\n  0.0,\n  0.0,\n]  # x\n\n" + one,
       [](Scene& s) {
         s.field.plane = {0, 1, 0};
       },
       "[field]\nplane = [0.0, 1.0, 0.0]  # x\n\n" + one},
      {"a key that must go from an inline table is refused",
       "view = { pos = [1.0, 0.0, 0.0] }\n" + one, [](Scene& s) { s.view = StartView{}; }, ""},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene edited = Parsed(c.original, kFile);
    c.edit(edited);
    SceneWriteResult r = WriteSceneText(edited, c.original, kFile);
    // An empty want is the mark for a refusal, so no case can expect an empty text.
    if (c.want.empty()) {
      EXPECT_TRUE(std::holds_alternative<SceneWriteError>(r));
      continue;
    }
    if (const auto* e = std::get_if<SceneWriteError>(&r)) {
      ADD_FAILURE() << e->message;
      continue;
    }
    EXPECT_EQ(std::get<std::string>(r), c.want);
  }
}

// Scenes that no file can give are refused, clean or as edits.
TEST(WriteSceneText, ScenesNoFileReadsAsAreRefused) {
  const std::string original = "[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1.0\n";
  // Each edit breaks one rule in a scene that is otherwise valid. The bad name is a byte that
  // opens a two-byte UTF-8 sequence, followed by "(", which cannot continue it.
  const std::vector<std::pair<std::string, std::function<void(Scene&)>>> cases = {
      {"no charge", [](Scene& s) { s.charges.clear(); }},
      {"a step too long", [](Scene& s) { s.field.step = 100; }},
      {"a colour's fourth byte", [](Scene& s) { s.charges[0].Colour.rgbAlpha = 1; }},
      {"a view moved but not placed",
       [](Scene& s) {
         s.view.pos = {1, 0, 0};
       }},
      {"up along forward",
       [](Scene& s) {
         // Placed is set so that the parallel directions are the only fault in the view.
         s.view.placed = true;
         s.view.up = s.view.forward;
       }},
      {"the test curve", [](Scene& s) { s.testCurve = true; }},
      {"a name that is not UTF-8", [](Scene& s) { s.name = "\xC3("; }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    Scene scene = Parsed(original, kFile);
    edit(scene);
    // The empty text asks for a clean file and the other for an edit; both ways must refuse.
    for (const std::string& from : {std::string(), original})
      EXPECT_TRUE(std::holds_alternative<SceneWriteError>(WriteSceneText(scene, from, kFile)));
  }
}

TEST(WriteSceneText, ChargeFilesStayWhileTheirChargesDo) {
  const std::string path = std::string(FIELDLINES_SCENES_DIR) + "/molecule.toml";
  const std::string original = FileText(path);
  Scene scene = Parsed(original, path, &kDiskReader);
  // A change outside the charges, so the [[charge_file]] table can stay as it is.
  scene.field.lines = 200;
  const std::string text = Written(scene, original, path, &kDiskReader);
  EXPECT_NE(text.find("[[charge_file]]"), std::string::npos);
  ExpectSame(Parsed(text, path, &kDiskReader), scene, text);

  scene.charges.back().Charge *= 2;
  // Called directly because Written would record the expected refusal as a failure. The message
  // must name the table that stands in the way.
  SceneWriteResult refused = WriteSceneText(scene, original, path, kDiskReader);
  ASSERT_TRUE(std::holds_alternative<SceneWriteError>(refused));
  EXPECT_NE(std::get<SceneWriteError>(refused).message.find("[[charge_file]]"), std::string::npos);
}

// Random scenes, of numbers with every bit of their mantissas.
class RandomScene {
 public:
  // The seed fixes the run of scenes within one build, so a failing seed can be run again.
  explicit RandomScene(uint32_t seed) : random_(seed) {}

  // Draws until SceneProblem finds nothing wrong, so the ranges in Draw may produce an invalid
  // scene now and then but must not do so always, or this would not return.
  Scene Next() {
    for (;;) {
      Scene s = Draw();
      if (!SceneProblem(s)) return s;
    }
  }

 private:
  double Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }
  // Both ends are included, unlike Uniform, whose high end is left out. Whole(0, 2) gives one of
  // three values.
  int32_t Whole(int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random_);
  }
  bool Coin() { return Whole(0, 1) == 1; }
  // One in ten is negative zero, which compares equal to 0.0 but has its own sign bit. The rest
  // spread over magnitudes: 0.5 becomes 0.0005 with exponent -3 and 50000 with exponent 5.
  double Coordinate() {
    if (Whole(0, 9) == 0) return -0.0;
    return Uniform(-1, 1) * std::pow(10.0, Whole(-3, 5));
  }
  Vector3 Point() { return {Coordinate(), Coordinate(), Coordinate()}; }

  // Draws come from one generator in sequence, so adding, removing or moving one changes the later
  // values of each seed.
  Scene Draw() {
    // Names with quotes, a backslash, a tab, a two-byte character and a newline, to exercise the
    // string escapes. The index range below must follow the length of this list.
    static const char* const kNames[] = {"plain", "with \"quotes\" and \\", "tab\there",
                                         "accent \xC3\xA9", "line\nbreak"};
    Scene s;
    s.name = kNames[Whole(0, 4)];
    FieldSettings& f = s.field;
    f.power = Uniform(0.5, 3);
    f.step = Uniform(1e-4, 0.01);
    // The casts rely on the ranges matching the enumerators; one added beyond the range would not
    // be drawn.
    f.integrator = Integrator(Whole(0, 2));
    f.seeding = Seeding(Whole(0, 3));
    f.lines = Whole(1, 200);
    f.bound = Coin() ? std::numeric_limits<double>::infinity() : Uniform(0.1, 1e6);
    f.colour = LineColouring(Whole(0, 1));
    f.plane = Point();
    f.equipotentials = Whole(0, kMaxEquipotentials);
    f.tolerance = Uniform(1e-15, 1e-3);
    f.chargeUnit = Uniform(0.01, 100);
    f.maxPoints = Whole(kMinLinePoints, 100000);
    f.accuracy = Coin() ? 0.0 : Uniform(0, kMaxSceneAccuracy);
    if (Coin()) f.radius = Uniform(1e-3, 1e6);
    // Starts at one because a scene without charges is refused.
    for (int k = Whole(1, 6); k > 0; --k) {
      FieldCharge c;
      c.Position = Point();
      // Sign and size are drawn apart, which keeps the charge at least 0.01 away from zero.
      c.Charge = (Coin() ? -1 : 1) * Uniform(0.01, 5);
      // The fourth byte stays zero, since a colour with any other value there is refused.
      c.Colour = {uint8_t(Whole(0, 255)), uint8_t(Whole(0, 255)), uint8_t(Whole(0, 255)), 0};
      s.charges.push_back(c);
    }
    StartView& v = s.view;
    v.placed = Coin();
    // The directions and position are drawn only for a placed view; changed on an unplaced one,
    // they would make the scene unwritable.
    if (v.placed) {
      v.pos = Point();
      v.forward = Point();
      v.up = Point();
    }
    v.renderer = SceneRenderer(Whole(0, 3));
    if (Coin()) v.viewDistance = Uniform(1e-3, 10);
    v.anaglyph = Coin();
    if (Coin()) v.eyeDistance = Uniform(0, kMaxEyeDistance);
    v.arrows = Coin();
    v.background = Paper(Whole(0, 2));
    v.labels = Coin();
    v.title = Coin();
    v.legend = Coin();
    if (Coin()) v.colourBar = Coin();
    v.scaleBar = Coin();
    return s;
  }

  std::mt19937 random_;
};

// Random scenes written clean read back equal; each written as an edit of the previous
// one's file reads back equal too.
TEST(WriteSceneText, RandomScenesReadBackEqual) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    RandomScene random(seed);
    // The last clean text that was accepted; empty until there is one, which skips the edit for
    // the first scene.
    std::string previous;
    for (int k = 0; k < 40; ++k) {
      const Scene scene = random.Next();
      SceneWriteResult r = WriteSceneText(scene, "", kFile);
      if (const auto* e = std::get_if<SceneWriteError>(&r)) {
        // A view drawn with up along forward cannot be read; nothing else is refused.
        EXPECT_NE(e->message.find("view.forward"), std::string::npos) << e->message;
        continue;
      }
      const std::string clean = std::get<std::string>(r);
      ExpectSame(Parsed(clean, kFile), scene, clean);
      if (!previous.empty()) {
        // The two scenes are unrelated, so one edit may change many values at once and add or
        // remove charges, with one to six on either side.
        const std::string edited = Written(scene, previous, kFile);
        ExpectSame(Parsed(edited, kFile), scene, edited);
      }
      // Keeps the clean text rather than the edited one, so each edit starts from a clean layout
      // and a failure points to a single step.
      previous = clean;
    }
  }
}

}  // namespace
