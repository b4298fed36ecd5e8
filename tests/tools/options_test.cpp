/*
 * Checks how argument lists become tool requests, from single values up to whole command lines.
 * The number, vector and size parsers are tried first, on texts just inside and outside what they
 * accept. Whole command lines then go through ParseToolArguments, whose outcome is a run, a help
 * text or a refusal; the request is read only after the kind is known to be Run. Expected defaults
 * come from the start-up state of the program itself, and expected cameras from setting fields and
 * calling CameraUpdate, so these tests follow the program table instead of repeating its numbers.
 */
#include "tools/fieldlines/options.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "program_table/start_state.h"

namespace {

// Compares the stored bits, which is stricter than ==: 0.0 and -0.0 differ, and a change in the
// last digit shows. It suits values that must reach the request untouched.
bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool SameVector(const Vector3& a, const Vector3& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// The tests write at most five of these nine fields themselves: position, forward, up, view
// distance and pixels per unit. Comparing the other four as well shows that the parser's camera
// was brought up to date after its options were applied.
bool SameCamera(const ViewCamera& a, const ViewCamera& b) {
  return SameVector(a.Position, b.Position) && SameVector(a.Forward, b.Forward) &&
         SameVector(a.Up, b.Up) && SameVector(a.Right, b.Right) &&
         SameBits(a.ViewDistance, b.ViewDistance) && SameVector(a.DepthAxis, b.DepthAxis) &&
         SameVector(a.ScreenRight, b.ScreenRight) && SameVector(a.ScreenUp, b.ScreenUp) &&
         SameBits(a.PixelsPerUnit, b.PixelsPerUnit);
}

// Taking the vector by value lets a test write the arguments as a braced list.
ParseOutcome Parse(std::vector<std::string> args) { return ParseToolArguments(args); }

TEST(ParseNumber, AcceptsWholeFiniteNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // The whole text must be one number, so "0.01x" fails although it begins with one, and so does a
  // space on either side. "1e999" is well formed but beyond the largest double, about 1.8e308, and
  // counts as not finite. A leading plus is refused while a leading minus is accepted.
  const Case cases[] = {
      {"1", true, 1},       {"-0.5", true, -0.5}, {"1e-3", true, 1e-3}, {"0.01", true, 0.01},
      {"2.5E2", true, 250}, {"0", true, 0},       {"", false, 0},       {"abc", false, 0},
      {"0.01x", false, 0},  {" 1", false, 0},     {"1 ", false, 0},     {"inf", false, 0},
      {"-inf", false, 0},   {"nan", false, 0},    {"1e999", false, 0},  {"--1", false, 0},
      {"+1", false, 0},     {"1,5", false, 0},    {"0x10", false, 0},   {".", false, 0},
  };
  for (const Case& c : cases) {
    const std::optional<double> v = ParseNumber(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << "'" << c.text << "'";
    // EXPECT_EQ does not stop the test, so a text wrongly accepted or refused still gets here. The
    // value is compared only when there is one and one was expected.
    if (v && c.ok) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
}

TEST(ParseVector, ThreeFiniteNumbersBetweenCommas) {
  const std::optional<Vector3> v = ParseVector("-1,0.25,3e2");
  // ASSERT and not EXPECT, since the lines below dereference the optional.
  ASSERT_TRUE(v);
  EXPECT_EQ(v->x, -1);
  EXPECT_EQ(v->y, 0.25);
  EXPECT_EQ(v->z, 300);
  // Each text breaks one rule: too few or too many numbers, an empty place between or beside the
  // commas, a space, a value that is not finite, another separator, or letters.
  for (const char* bad : {"", "1,2", "1,2,3,4", "1,,3", ",1,2", "1,2,", " 1,2,3", "1,2,3 ",
                          "1,2,nan", "inf,0,0", "1;2;3", "a,b,c"})
    EXPECT_FALSE(ParseVector(bad)) << "'" << bad << "'";
}

TEST(ParseSize, WholeNumbersAboveZeroWithinTheByteLimit) {
  const std::optional<PictureSize> s = ParseSize("641x479");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->w, 641);
  EXPECT_EQ(s->h, 479);
  ASSERT_TRUE(ParseSize("1x1"));
  // 16383 x 32768 x 4 bytes is the largest below 2^31; one more row is too many.
  EXPECT_TRUE(ParseSize("16383x32768"));
  // The limit is on the product, so the same two sides pass in either order.
  EXPECT_TRUE(ParseSize("32768x16383"));
  // 16384 x 32768 x 4 is exactly 2^31, so the limit itself is already too much. In "99999999999x1"
  // one side alone is beyond a 32-bit integer, while in "100000x100000" each side fits and only
  // the product, 10^10, does not. The small x is the only separator.
  for (const char* bad :
       {"", "x", "0x10", "10x0", "-1x10", "10x-1", "10x", "x10", "10", "10X10", "10x10x", " 10x10",
        "10x10 ", "1.5x2", "16384x32768", "99999999999x1", "100000x100000"})
    EXPECT_FALSE(ParseSize(bad)) << "'" << bad << "'";
}

// Every refusal is one line naming the tool, and no request comes with it.
TEST(ParseToolArguments, RefusalsAreOneLine) {
  // Besides malformed values, the cases hold well-formed ones that cannot be used together. An up
  // of -2,0,0 lies along a forward of 1,0,0, so the two span no plane and leave the camera's
  // sideways direction undefined. 5e-324 is above zero, the smallest positive double, and is
  // refused all the same. Repeating an option is refused even when both values are good.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"--bogus"},
      {"trace"},
      {"trace", "--program"},
      {"trace", "--program", "nope"},
      {"trace", "--program", "FLYVIEW-A"},
      {"trace", "--program", "flyview-a", "--step", "abc"},
      {"trace", "--program", "flyview-a", "--step", "0"},
      {"trace", "--program", "flyview-a", "--step", "-0.01"},
      {"trace", "--program", "flyview-a", "--step", "1e999"},
      {"trace", "--program", "flyview-a", "--power", "nan"},
      {"trace", "--program", "flyview-a", "--power", "2x"},
      {"trace", "--program", "flyview-a", "--format", "png"},
      {"trace", "--program", "flyview-a", "--out", ""},
      {"trace", "--program", "flyview-a", "--size", "10x10"},
      {"trace", "--program", "flyview-a", "--bogus"},
      {"trace", "--program", "flyview-a", "extra"},
      {"trace", "--program", "flyview-a", "--step", "1", "--step", "2"},
      {"render", "--program", "flyview-a", "--size", "0x10"},
      {"render", "--program", "flyview-a", "--size", "640x-1"},
      {"render", "--program", "flyview-a", "--size", "100000x100000"},
      {"render", "--program", "flyview-a", "--pos", "1,2"},
      {"render", "--program", "flyview-a", "--forward", "1,0,inf"},
      {"render", "--program", "flyview-a", "--up", "0,0,1,"},
      {"render", "--program", "flyview-a", "--forward", "0,0,0"},
      {"render", "--program", "flyview-a", "--forward", "0,0,1"},  // along the default up
      {"render", "--program", "flyview-a", "--forward", "1,0,0", "--up", "-2,0,0"},
      {"render", "--program", "flyview-a", "--up", "0,0,0"},
      {"render", "--program", "flyview-a", "--view-distance", "far"},
      {"render", "--program", "flyview-a", "--ppu", "nan"},
      {"render", "--program", "flyview-a", "--view-distance", "5e-324"},
      {"render", "--program", "stereoview", "--eye-distance", "0.01m"},
      {"render", "--program", "flyview-a", "--format", "ply"},
      {"stats", "--program", "flyview-a", "--format", "csv"},
      {"stats", "--program", "flyview-c", "--step", "-1"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    const ParseOutcome p = ParseToolArguments(args);
    EXPECT_EQ(p.kind, ParseOutcome::Kind::Refused) << joined;
    // rfind with start 0 can match only at the beginning, so a result of 0 means the text starts
    // with the prefix.
    EXPECT_EQ(p.text.rfind("fieldlines: ", 0), 0u) << joined << "-> " << p.text;
    EXPECT_EQ(p.text.find('\n'), std::string::npos) << joined;
    // The prefix has 12 characters, so the text must be longer than 20: at least nine characters
    // of explanation have to follow.
    EXPECT_GT(p.text.size(), std::strlen("fieldlines: ") + 8) << joined;
  }
}

TEST(ParseToolArguments, RefusalNamesTheCulprit) {
  // The full wording is fixed here, including the names and order of the programs, so a change to
  // that list needs a change to this string.
  EXPECT_EQ(Parse({"trace", "--program", "nope"}).text,
            "fieldlines: unknown program 'nope' (stereoview, flyview-a, flyview-b, flyview-c, "
            "flyview-d, flyview-e, flyview-f)");
  // A bad value is reported with both its option and the text as given.
  EXPECT_EQ(Parse({"trace", "--program", "flyview-a", "--step", "0.01x"}).text,
            "fieldlines: --step: '0.01x' is not a finite number");
  EXPECT_EQ(Parse({"render", "--program", "flyview-a", "--wide"}).text,
            "fieldlines: unknown option '--wide'");
  EXPECT_EQ(Parse({"draw"}).text, "fieldlines: unknown verb 'draw' (trace, render or stats)");
}

TEST(ParseToolArguments, HelpIsNotARefusal) {
  // The first element spells out its type because the type of the list cannot be deduced from
  // nested braces alone. "render --help" names no program and still yields help, whereas a bare
  // "trace" is refused, so help must win over the check for what is missing.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"render", "--help"}, {"stats", "-h"}}) {
    const ParseOutcome p = ParseToolArguments(args);
    EXPECT_EQ(p.kind, ParseOutcome::Kind::Help);
    EXPECT_NE(p.text.find("Usage: fieldlines"), std::string::npos) << p.text;
  }
  EXPECT_NE(Parse({"render", "--help"}).text.find("--eye-distance"), std::string::npos);
}

// The parameter points at an entry of the program table, so the body runs once for each program.
class ToolDefaults : public ::testing::TestWithParam<const ProgramVariant*> {};

// Left out, every value is the program's start-up state.
TEST_P(ToolDefaults, AreTheStartUpState) {
  const ProgramVariant& program = *GetParam();
  const StartupSettings start = StartupSettingsFor(program);
  const std::string name(program.Name);

  const ParseOutcome trace = Parse({"trace", "--program", name});
  ASSERT_EQ(trace.kind, ParseOutcome::Kind::Run) << trace.text;
  EXPECT_EQ(trace.request.verb, Verb::Trace);
  // Compares addresses: the request must point at the table's own entry, not at a copy.
  EXPECT_EQ(trace.request.program, &program);
  EXPECT_EQ(trace.request.format, OutputFormat::Ply);
  // An empty name stands for "no --out given". It cannot be confused with a given one, since an
  // explicit empty --out is refused.
  EXPECT_TRUE(trace.request.out.empty());
  EXPECT_TRUE(SameBits(trace.request.step, start.IntegStep));
  EXPECT_TRUE(SameBits(trace.request.power, start.FallDownPower));

  const ParseOutcome render = Parse({"render", "--program", name});
  ASSERT_EQ(render.kind, ParseOutcome::Kind::Run) << render.text;
  EXPECT_EQ(render.request.format, OutputFormat::Png);
  EXPECT_EQ(render.request.width, 1280);
  EXPECT_EQ(render.request.height, 720);
  EXPECT_TRUE(SameCamera(render.request.camera, StartupCamera(program)));
  // 96 pixels to the inch of 2.54 cm make about 3779.53 pixels per metre. The value is rounded to
  // float and widened again, so the same sum kept in double would differ in its bits.
  EXPECT_TRUE(SameBits(render.request.camera.PixelsPerUnit, double(float(100 / 2.54 * 96))));
  EXPECT_TRUE(SameBits(render.request.eyeDistance, start.EyeDistance));
  EXPECT_TRUE(SameBits(render.request.step, start.IntegStep));

  const ParseOutcome stats = Parse({"stats", "--program", name});
  ASSERT_EQ(stats.kind, ParseOutcome::Kind::Run) << stats.text;
  EXPECT_EQ(stats.request.format, OutputFormat::Text);
  EXPECT_TRUE(SameBits(stats.request.power, start.FallDownPower));
}

INSTANTIATE_TEST_SUITE_P(Programs, ToolDefaults, ::testing::ValuesIn(kAllPrograms),
                         [](const ::testing::TestParamInfo<const ProgramVariant*>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "flyview-a" becomes "flyview_a".
                           std::string n(info.param->Name);
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

TEST(ParseToolArguments, GivenValuesReplaceTheDefaults) {
  // --pos is joined to its value by an equals sign while the other options take theirs from the
  // next argument, so both spellings are covered.
  const ParseOutcome p = Parse({"render",
                                "--program",
                                "stereoview",
                                "--size",
                                "641x479",
                                "--pos=-0.5,0.1,0.2",
                                "--forward",
                                "1,1,0",
                                "--up",
                                "0,0,2",
                                "--view-distance",
                                "0.3",
                                "--ppu",
                                "1000",
                                "--eye-distance",
                                "0.002",
                                "--step",
                                "0.02",
                                "--power",
                                "3",
                                "--format",
                                "raw",
                                "--out",
                                "pic.raw"});
  ASSERT_EQ(p.kind, ParseOutcome::Kind::Run) << p.text;
  const ToolRequest& r = p.request;
  EXPECT_EQ(r.width, 641);
  EXPECT_EQ(r.height, 479);
  EXPECT_EQ(r.step, 0.02);
  EXPECT_EQ(r.power, 3);
  EXPECT_EQ(r.eyeDistance, 0.002);
  EXPECT_EQ(r.format, OutputFormat::Raw);
  EXPECT_EQ(r.out, "pic.raw");

  // The camera as the viewer would set it: fields written, then updated.
  ViewCamera cam;
  cam.Position = {-0.5, 0.1, 0.2};
  cam.Forward = {1, 1, 0};
  cam.Up = {0, 0, 2};
  cam.ViewDistance = 0.3;
  cam.PixelsPerUnit = 1000;
  // Has to come after the fields are written, because the comparison covers the fields this call
  // works out from them.
  CameraUpdate(cam);
  EXPECT_TRUE(SameCamera(r.camera, cam));
  // Directions come out with length 1: 1,1,0 has length sqrt(2), so its x becomes sqrt(0.5), and
  // an up of 0,0,2 becomes 0,0,1.
  EXPECT_NEAR(r.camera.Forward.x, std::sqrt(0.5), 1e-15);
  EXPECT_EQ(r.camera.Up.z, 1);
}

TEST(ParseToolArguments, FormatsOfEachVerb) {
  struct Case {
    const char* verb;
    const char* format;
    OutputFormat expected;
  };
  // "raw" belongs to both trace and render, so the verb decides which names are valid, not the
  // format alone.
  const Case cases[] = {
      {"trace", "ply", OutputFormat::Ply},   {"trace", "csv", OutputFormat::Csv},
      {"trace", "raw", OutputFormat::Raw},   {"render", "png", OutputFormat::Png},
      {"render", "raw", OutputFormat::Raw},  {"stats", "text", OutputFormat::Text},
      {"stats", "json", OutputFormat::Json},
  };
  for (const Case& c : cases) {
    const ParseOutcome p = Parse({c.verb, "--program", "flyview-b", "--format", c.format});
    ASSERT_EQ(p.kind, ParseOutcome::Kind::Run) << c.verb << " " << c.format << ": " << p.text;
    EXPECT_EQ(p.request.format, c.expected) << c.verb << " " << c.format;
  }
}

// Each camera option replaces its own field only; --look-at turns the view to a point.
TEST(ParseToolArguments, CameraOptionsReplaceTheirOwnFields) {
  const ViewCamera start = StartupCamera(kFlyviewA);
  const ParseOutcome pos = Parse({"render", "--program", "flyview-a", "--pos", "5,0,0"});
  ASSERT_EQ(pos.kind, ParseOutcome::Kind::Run) << pos.text;
  // Forward and up must keep their exact bits, so moving the camera may not turn it even by a
  // rounding error.
  EXPECT_TRUE(SameVector(pos.request.camera.Forward, start.Forward));
  EXPECT_TRUE(SameVector(pos.request.camera.Up, start.Up));
  EXPECT_TRUE(SameBits(pos.request.camera.ViewDistance, start.ViewDistance));
  EXPECT_EQ(pos.request.camera.Position.x, 5);

  const ParseOutcome look =
      Parse({"render", "--program", "flyview-a", "--pos", "-1,0,0", "--look-at", "0,1,0"});
  ASSERT_EQ(look.kind, ParseOutcome::Kind::Run) << look.text;
  ViewCamera cam = start;
  cam.Position = {-1, 0, 0};
  // The view runs from the given position to the point: 0,1,0 minus -1,0,0 is 1,1,0. Had the
  // start-up position been used instead of --pos, the direction would generally differ.
  cam.Forward = {1, 1, 0};
  CameraUpdate(cam);
  EXPECT_TRUE(SameCamera(look.request.camera, cam));
  // These are mostly clashes between options: --look-at and --forward both set the view direction,
  // and --program and --scene are not taken together. Others are values out of range, such as an
  // orbit of 0 frames or 0 threads.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"render", "--program", "flyview-a", "--look-at", "0,0,0"},
        {"render", "--program", "flyview-a", "--look-at", "1,0,0", "--forward", "1,0,0"},
        {"render", "--program", "flyview-a", "--ppu", "0"},
        {"render", "--program", "flyview-a", "--view-distance", "-0.1"},
        {"trace", "--program", "flyview-a", "--colour", "strength"},
        {"trace", "--program", "flyview-a", "--scene", "s.toml"},
        {"render", "--scene", "s.toml", "--orbit", "0", "--out", "f%d.png"},
        {"render", "--scene", "s.toml", "--frames", "3:3", "--orbit", "5", "--out", "f%d.png"},
        {"render", "--scene", "s.toml", "--frames", "1:2", "--out", "f.png"},
        {"render", "--scene", "s.toml", "--threads", "0"}})
    EXPECT_EQ(Parse(bad).kind, ParseOutcome::Kind::Refused) << bad.back();
}

}  // namespace
