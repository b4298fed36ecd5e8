/*
 * Checks that scene text in TOML becomes a Scene with the right values or defaults, and that bad
 * input becomes a SceneError naming its place. The reader returns a variant of the two, which the
 * helpers unpack: Parsed for input that should succeed, ErrorOf for files that should fail. Text
 * is passed straight to ParseSceneText, while the fixture writes real files for ReadSceneFile. The
 * rules are also tested through SceneProblem and its relatives, which judge values changed after
 * reading.
 */
#include "scene/scene_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kOneCharge = "[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1.0\n";

// A refused text is recorded as a non-fatal failure, because a fatal assertion cannot be used in a
// function that returns a value. The caller then goes on with a default Scene, so its later checks
// may fail as well; the first message tells the cause.
Scene Parsed(const std::string& text, const std::string& file = "t.toml") {
  SceneResult r = ParseSceneText(text, file);
  if (const auto* e = std::get_if<SceneError>(&r)) ADD_FAILURE() << e->Describe();
  return std::holds_alternative<Scene>(r) ? std::get<Scene>(r) : Scene{};
}

TEST(ParseSceneText, DefaultsForEverythingButTheCharges) {
  const Scene s = Parsed(kOneCharge, "dir/my scene.toml");
  // With no name key, the scene takes the file name without directory and extension, keeping the
  // blank.
  EXPECT_EQ(s.name, "my scene");
  EXPECT_EQ(s.field.power, 2.0);
  EXPECT_EQ(s.field.step, 0.01);
  EXPECT_EQ(s.field.integrator, Integrator::Euler);
  EXPECT_EQ(s.field.seeding, Seeding::Flux);
  EXPECT_EQ(s.field.lines, 90);
  EXPECT_TRUE(std::isinf(s.field.bound));
  EXPECT_EQ(s.field.colour, LineColouring::Charges);
  ASSERT_EQ(s.charges.size(), 1u);
  EXPECT_TRUE(s.charges[0].Colour == kRed);
  EXPECT_EQ(s.view.renderer, SceneRenderer::Discs);
  EXPECT_EQ(s.view.forward.x, 1.0);
  EXPECT_EQ(s.view.up.z, 1.0);
  // The two distances stay empty rather than taking a number, so later code can tell "not given"
  // from a given value, 0 included.
  EXPECT_FALSE(s.view.viewDistance.has_value());
  EXPECT_FALSE(s.view.eyeDistance.has_value());
  EXPECT_FALSE(s.view.anaglyph);
}

// Values here differ from the defaults, so a key that was accepted but not stored would show up.
// Integers stand among the decimals (power, q, coordinates) to prove that both forms are read as
// doubles.
TEST(ParseSceneText, EveryKeyRead) {
  const Scene s = Parsed(R"(name = "Pair"
[field]
power = 3            # an integer is a number too
step = 0.009999895048813916
integrator = "rk4"
seeding = "rings"
lines = 12
bound = 2.5
colour = "strength"
[[charge]]
at = [0.5, -0.1, 2]
q = -2.5
colour = "#0a1B2c"
[[charge]]
at = [0.0, 0.1, 0.0]
q = 1
[view]
pos = [1, 2, 3]
forward = [0.0, 1.0, 0.0]
up = [1.0, 0.0, 0.0]
renderer = "pixels-nearest"
view_distance = 0.25
anaglyph = true
eye_distance = 0.004
)");
  EXPECT_EQ(s.name, "Pair");
  EXPECT_EQ(s.field.power, 3.0);
  EXPECT_EQ(s.field.step, 0.009999895048813916);  // read to the nearest double
  EXPECT_EQ(s.field.integrator, Integrator::Rk4);
  EXPECT_EQ(s.field.seeding, Seeding::Rings);
  EXPECT_EQ(s.field.lines, 12);
  EXPECT_EQ(s.field.bound, 2.5);
  EXPECT_EQ(s.field.colour, LineColouring::Strength);
  ASSERT_EQ(s.charges.size(), 2u);
  EXPECT_EQ(s.charges[0].Position.x, 0.5);
  EXPECT_EQ(s.charges[0].Position.y, -0.1);
  EXPECT_EQ(s.charges[0].Position.z, 2.0);
  EXPECT_EQ(s.charges[0].Charge, -2.5);
  // RGBQUAD is initialised in the order blue, green, red, reserved, the reverse of the text:
  // "#0a1B2c" has red 0x0a, green 0x1b and blue 0x2c. The mixed case of the digits is deliberate
  // input too.
  EXPECT_TRUE((s.charges[0].Colour == RGBQUAD{0x2c, 0x1b, 0x0a, 0}));
  EXPECT_EQ(s.charges[1].Charge, 1.0);
  EXPECT_EQ(s.view.pos.y, 2.0);
  EXPECT_EQ(s.view.forward.y, 1.0);
  EXPECT_EQ(s.view.up.x, 1.0);
  EXPECT_EQ(s.view.renderer, SceneRenderer::PixelsNearest);
  EXPECT_EQ(s.view.viewDistance, 0.25);
  EXPECT_TRUE(s.view.anaglyph);
  EXPECT_EQ(s.view.eyeDistance, 0.004);
}

TEST(ParseSceneText, CharactersBeyondAsciiInStringsAndComments) {
  // Multi-byte UTF-8 stands in a whole-line comment, in a basic string and in comments after
  // values. The name must come back with its bytes unchanged.
  const Scene s =
      Parsed("# champ \xc3\xa9lectrique\nname = \"Dip\xc3\xb4le \xcf\x80\"  # \xd0\xbf\n" +
             kOneCharge + "[view]\nrenderer = 'pixels' # \xc3\xa9\n");
  EXPECT_EQ(s.name, "Dip\xc3\xb4le \xcf\x80");
  EXPECT_EQ(s.view.renderer, SceneRenderer::Pixels);
  // A line-ending backslash in a multi-line string trims the blanks up to the next
  // character, whatever it is.
  const Scene multi = Parsed("name = \"\"\"a\\\n  \xd0\xbf \\\"\"\" \xc2\xa7\"\"\"\n" + kOneCharge);
  // The backslash removes the line end and the two blanks, joining "a" to the next letter. Further
  // on, one escaped quote is followed by two bare ones; only three bare quotes in a row close the
  // string, so all three belong to the name.
  EXPECT_EQ(multi.name, "a\xd0\xbf \"\"\" \xc2\xa7");
}

// Each renderer goes from value to name and back, once directly and once through a parsed file, so
// the name table and the reader cannot drift apart. A new renderer has to be added to this list to
// be covered.
TEST(ParseSceneText, NamesOfTheEnumerationsReadBack) {
  for (SceneRenderer r : {SceneRenderer::Discs, SceneRenderer::DiscsBlended, SceneRenderer::Pixels,
                          SceneRenderer::PixelsNearest}) {
    EXPECT_EQ(SceneRendererNamed(SceneRendererName(r)), r);
    const Scene s =
        Parsed(kOneCharge + "[view]\nrenderer = \"" + std::string(SceneRendererName(r)) + "\"\n");
    EXPECT_EQ(s.view.renderer, r);
  }
  EXPECT_FALSE(SceneRendererNamed("dots").has_value());
  EXPECT_EQ(IntegratorName(Integrator::Rk4), "rk4");
  EXPECT_EQ(SeedingName(Seeding::Rings), "rings");
  EXPECT_EQ(LineColouringName(LineColouring::Strength), "strength");
}

// One refused text with the place and wording expected for it; what labels the case in failure
// output.
struct BadFile {
  const char* what;
  std::string text;
  // Both count from 1. In "step = 0" the value stands at column 8.
  int64_t line, column;
  const char* fragment;  // part of the message
};

// The expected places follow a pattern. An unknown key is reported at the key, a bad value at the
// value, and a missing key at the header of its charge. A clash between two charges points to the
// 'at' value of the later one. Syntax errors point to where reading stopped: 1e400 starts at
// column 8 and the error is at 13, just past it.
TEST(ParseSceneText, BadFilesAreRefusedWithTheirPlace) {
  const std::string C = kOneCharge;  // lines 1 to 3
  const BadFile cases[] = {
      {"not TOML", "this is not toml", 1, 6, "not a TOML file"},
      {"a number out of doubles", C + "[field]\nstep = 1e400\n", 5, 13, "not a TOML file"},
      {"not UTF-8", "name = \"a\xff\"\n" + C, 1, 9, "invalid utf-8"},
      {"a letter beyond ASCII in a key", "\xc3\xa9 = 1\n" + C, 1, 1, "saw '\xc3\xa9'"},
      {"a letter beyond ASCII after a value", "name = \"x\" \xd0\xbf\n" + C, 1, 12,
       "saw '\xd0\xbf'"},
      {"a control character in a quoted key", C + "\"a\\nb\" = 1\n", 4, 1, "'a\\nb'"},
      {"no charge at all", "", 1, 1, "at least one [[charge]]"},
      {"an empty list of charges", "charge = []\n", 1, 10, "at least one [[charge]]"},
      {"charge not a table", "charge = 1\n", 1, 10, "charge must be tables [[charge]]"},
      {"mistyped name", "name = 3\n" + C, 1, 8, "name must be a string, not an integer"},
      {"unknown top key", "nmae = \"x\"\n" + C, 1, 1, "unknown key 'nmae'"},
      {"unknown table", C + "[vieww]\n", 4, 2, "unknown key 'vieww'"},
      {"unknown field key", "[field]\nstpe = 0.01\n" + C, 2, 1, "unknown key 'stpe' in [field]"},
      {"unknown charge key", C + "charge = 2\n", 4, 1, "unknown key 'charge' in charge 1"},
      {"field not a table", "field = 3\n" + C, 1, 9, "[field] must be a table"},
      {"step 0", "[field]\nstep = 0\n" + C, 2, 8, "field.step must be a length from 1e-15"},
      {"step below 0", "[field]\nstep = -0.01\n" + C, 2, 8, "not -0.01"},
      {"step not a number", "[field]\nstep = nan\n" + C, 2, 8, "must be a finite number"},
      {"step a string", "[field]\nstep = \"0.01\"\n" + C, 2, 8, "must be a number, not a string"},
      {"power 0", "[field]\npower = 0\n" + C, 2, 9, "field.power must be a number above 0"},
      {"power too high", "[field]\npower = 21\n" + C, 2, 9, "at most 20, not 21"},
      {"lines 0", "[field]\nlines = 0\n" + C, 2, 9, "from 1 to 10000, not 0"},
      {"lines not whole", "[field]\nlines = 90.5\n" + C, 2, 9, "must be a whole number"},
      {"too many lines in all",
       "[field]\nlines = 10000\n" + C + "[[charge]]\nat = [1.0, 0, 0]\nq = 10.0\n", 6, 1,
       "over 100000 lines in all"},
      {"bound 0", "[field]\nbound = 0\n" + C, 2, 9, "field.bound must be a distance above 0"},
      {"unknown integrator", "[field]\nintegrator = \"rk5\"\n" + C, 2, 14,
       "must be \"euler\" or \"rk4\" or \"adaptive\", not \"rk5\""},
      {"unknown seeding", "[field]\nseeding = \"grid\"\n" + C, 2, 11, "\"flux\" or \"rings\""},
      {"unknown colouring", "[field]\ncolour = \"red\"\n" + C, 2, 10,
       "\"charges\" or \"strength\""},
      {"two coordinates", "[[charge]]\nat = [0.0, 0.0]\nq = 1.0\n", 2, 6, "three numbers, not 2"},
      {"a coordinate not finite", "[[charge]]\nat = [0.0, 0.0, inf]\nq = 1\n", 2, 17,
       "must be a finite number, not inf"},
      {"a coordinate far away", "[[charge]]\nat = [0.0, 2e6, 0]\nq = 1\n", 2, 6, "at most 1e+06"},
      {"no place", "[[charge]]\nq = 1.0\n", 1, 1, "charge 1 has no 'at"},
      {"no strength", "[[charge]]\nat = [0.0, 0.0, 0.0]\n", 1, 1, "charge 1 has no 'q'"},
      {"strength 0", "[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 0\n", 3, 5, "(not 0), not 0"},
      {"short colour", C + "colour = \"#ff00\"\n", 4, 10, "\"#rrggbb\" (six hex digits)"},
      {"named colour", C + "colour = \"red\"\n", 4, 10, "not \"red\""},
      {"two charges at one place", C + "[[charge]]\nat = [0.0, 0.0, 0.0]\nq = -1\n", 5, 6,
       "charge 2 lies within one step (0.01 m) of charge 1"},
      {"two charges within a step", C + "[[charge]]\nat = [0.0, 0.009, 0.0]\nq = -1\n", 5, 6,
       "within one step"},
      {"zero viewing direction", C + "[view]\nforward = [0, 0, 0]\n", 5, 11,
       "view.forward must not be [0, 0, 0]"},
      {"up along the view", C + "[view]\nup = [2, 0, 0]\n", 5, 6, "must not be parallel"},
      {"unknown renderer", C + "[view]\nrenderer = \"dots\"\n", 5, 12, "\"pixels-nearest\""},
      {"view distance 0", C + "[view]\nview_distance = 0\n", 5, 17, "above 0 metres, not 0"},
      {"eye distance below 0", C + "[view]\neye_distance = -1\n", 5, 16, "from 0 to 1 metres"},
      {"anaglyph a number", C + "[view]\nanaglyph = 1\n", 5, 12, "must be true or false"},
  };
  for (const BadFile& c : cases) {
    SceneResult r = ParseSceneText(c.text, "bad.toml");
    // Fatal, since std::get below would throw on a Scene. An accepted bad file therefore ends the
    // loop, whereas the checks after this one let the remaining cases run.
    ASSERT_TRUE(std::holds_alternative<SceneError>(r)) << c.what;
    const SceneError& e = std::get<SceneError>(r);
    EXPECT_EQ(e.file, "bad.toml") << c.what;
    EXPECT_EQ(e.line, c.line) << c.what << ": " << e.Describe();
    EXPECT_EQ(e.column, c.column) << c.what << ": " << e.Describe();
    // Only a fragment is compared, so the rest of a message can be reworded without touching the
    // table.
    EXPECT_NE(e.message.find(c.fragment), std::string::npos) << c.what << ": " << e.Describe();
    const std::string place =
        "bad.toml:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": ";
    EXPECT_EQ(e.Describe(), place + e.message) << c.what;
    // An error has to fit on one line even when the input holds a line break. The quoted key
    // "a\nb" contains a real newline after TOML decoding, and the message shows it as an escape
    // again.
    EXPECT_EQ(e.Describe().find('\n'), std::string::npos) << c.what;
  }
}

// The charges lie 0.1 apart, which is fine for the default step of 0.01 but not for 0.2. Changing
// the step alone can thus make a valid scene invalid, so the whole scene must be checked again
// after an override.
TEST(SceneProblem, OverriddenValuesMeetTheReadersRules) {
  Scene s = Parsed(kOneCharge + "[[charge]]\nat = [0.0, 0.1, 0.0]\nq = -1\n");
  EXPECT_FALSE(SceneProblem(s).has_value());
  s.field.step = 0.2;  // the charges are now within one step
  ASSERT_TRUE(SceneProblem(s).has_value());
  EXPECT_NE(SceneProblem(s)->find("within one step"), std::string::npos);
  // No two separate charges are within a step of 0, so the complaint has to come from the rule for
  // the step itself.
  s.field.step = 0;
  EXPECT_NE(SceneProblem(s)->find("field.step"), std::string::npos);
  EXPECT_TRUE(StepProblem(-1).has_value());
  // NaN compares false with everything, so a check written only as "too low or too high" would let
  // it through.
  EXPECT_TRUE(PowerProblem(std::nan("")).has_value());
  // Infinity is the default bound and has to stay acceptable, unlike in the other numbers.
  EXPECT_FALSE(BoundProblem(std::numeric_limits<double>::infinity()).has_value());
}

class SceneFileOnDisk : public ::testing::Test {
 protected:
  // The process id keeps test processes running at the same time out of each other's directory.
  // Tests within one process share the path, one after the other, each starting from an empty
  // directory.
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("scene_file_test_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Binary mode keeps line ends and the byte count exactly as given, which the size test relies
  // on. The temporary stream is closed at the end of its statement, so the file is complete before
  // its path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // Like Parsed, it records a failure without stopping and hands back a default SceneError when
  // the read unexpectedly succeeded.
  static SceneError ErrorOf(const SceneResult& r) {
    EXPECT_TRUE(std::holds_alternative<SceneError>(r));
    return std::holds_alternative<SceneError>(r) ? std::get<SceneError>(r) : SceneError{};
  }
};

TEST_F(SceneFileOnDisk, ReadsAFileAndNamesItInErrors) {
  const std::string good = Write("pair.toml", kOneCharge);
  const SceneResult r = ReadSceneFile(good);
  ASSERT_TRUE(std::holds_alternative<Scene>(r));
  EXPECT_EQ(std::get<Scene>(r).name, "pair");

  const std::string bad = Write("bad.toml", "[field]\nstep = 0\n" + kOneCharge);
  // Calling rfind with position 0 can only match at the very start, so this asks whether the
  // description begins with the full path and place.
  EXPECT_EQ(ErrorOf(ReadSceneFile(bad)).Describe().rfind(bad + ":2:8: field.step", 0), 0u);
}

TEST_F(SceneFileOnDisk, RefusesWhatCannotBeAScene) {
  const SceneError missing = ErrorOf(ReadSceneFile((dir_ / "none.toml").string()));
  EXPECT_EQ(missing.line, 0);
  EXPECT_NE(missing.Describe().find("none.toml: cannot read the scene file"), std::string::npos);

  const SceneError directory = ErrorOf(ReadSceneFile(dir_.string()));
  EXPECT_NE(directory.message.find("is a directory"), std::string::npos);

  // The leading "# " makes the file two bytes larger than the limit, and a single comment, so its
  // size is what gets it refused.
  const std::string big = Write("big.toml", "# " + std::string(size_t(kMaxSceneFileBytes), 'x'));
  EXPECT_NE(ErrorOf(ReadSceneFile(big)).message.find("larger than 4 MB"), std::string::npos);
}

}  // namespace
