/*
 * Tests the path from a charge file's text to the charges of a scene, in three layers.
 * ParseChargeText is fed strings in the two formats, PQR and CSV, and must give records with their
 * place in the text, or a problem with its exact line, column and message. ChargesTooClose is
 * compared with a plain search over pairs of random charges. The ChargeFileScene fixture then
 * writes real files to a folder of its own and reads a scene through ReadSceneFile, since charge
 * files are found relative to the scene file on disk. Exact messages are part of what is tested,
 * so a reworded message needs its string changed here.
 */
#include "scene/charge_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "scene/scene_file.h"
#include "scene/scene_rules.h"

namespace {

// The tests that use these defaults rely on the PQR format, a scale of 1e-10 (angstroms to
// metres), charges taken as written and the colour kRed.
ChargeFileSettings Pqr() { return {}; }
// With a scale of 1 the cells are metres already, so expected positions are the numbers in the
// text.
ChargeFileSettings Csv() {
  ChargeFileSettings s;
  s.format = ChargeFormat::Csv;
  s.scale = 1;
  return s;
}

// A problem fails the test without ending it and gives an empty vector. Callers must therefore
// assert the size before they index the result.
std::vector<ChargeRecord> Read(const std::string& text, const ChargeFileSettings& settings) {
  ChargeFileResult r = ParseChargeText(text, settings, size_t(kMaxSceneCharges));
  if (const auto* e = std::get_if<ChargeFileProblem>(&r))
    ADD_FAILURE() << e->line << ":" << e->column << ": " << e->message;
  return std::holds_alternative<ChargeFileProblem>(r) ? std::vector<ChargeRecord>{}
                                                      : std::get<std::vector<ChargeRecord>>(r);
}

TEST(ParseChargeText, PqrRecordsWithAndWithoutTheChainId) {
  // The lines mix what the reader has to accept: a CRLF ending, a record without the chain id,
  // records that are not atoms, and a last line without a newline.
  const std::string text =
      "REMARK   1 a PQR file\n"
      "ATOM      1  N   MET A   1     -1.500   2.250  10.000 -0.3000 1.8240\n"
      "ATOM      2  CA  MET     1      1.000  -2.000   3.000  0.2500 1.9080\r\n"
      "HETATM    3  NA   NA B   2      0.000   0.000  -4.500  1.0000 1.1000\n"
      "ATOM      4  CB  MET A   1      5.000   5.000   5.000  0.0000 1.9080\n"  // no charge
      "TER\n"
      "END";
  const std::vector<ChargeRecord> r = Read(text, Pqr());
  // Four atom records go in and three come out, because the one of charge 0 is dropped, not
  // refused.
  ASSERT_EQ(r.size(), 3u);
  // Compared exactly, so the expected value is written as the same product of decimal and scale;
  // the literal -1.5e-10 might differ in the last bit.
  EXPECT_EQ(r[0].charge.Position.x, -1.5 * 1e-10);
  EXPECT_EQ(r[0].charge.Position.y, 2.25 * 1e-10);
  EXPECT_EQ(r[0].charge.Position.z, 10.0 * 1e-10);
  EXPECT_EQ(r[0].charge.Charge, -0.3);
  EXPECT_EQ(r[0].line, 2);
  // Columns count from 1, and a record's column is that of its x field: the minus sign of -1.500
  // is the 32nd character.
  EXPECT_EQ(r[0].column, 32);
  // This record has 10 fields, so x is field 6 here and field 7 in the records with a chain id.
  EXPECT_EQ(r[1].charge.Position.x, 1e-10);
  EXPECT_EQ(r[1].charge.Charge, 0.25);
  EXPECT_EQ(r[1].line, 3);
  EXPECT_EQ(r[2].charge.Position.z, -4.5 * 1e-10);
  EXPECT_EQ(r[2].charge.Charge, 1.0);
  EXPECT_TRUE(r[2].charge.Colour == kRed);
}

TEST(ParseChargeText, CsvColumnsInAnyOrderWithOthersIgnored) {
  ChargeFileSettings s = Csv();
  s.scale = 0.5;
  s.qScale = -2;
  s.colour = RGBQUAD{1, 2, 3, 0};
  // The header decides the order, with blanks around names ignored. Row "first,1,3,2,1" is q 1, z
  // 3, y 2, x 1, so x becomes 1 * 0.5 = 0.5 and the charge 1 * -2 = -2. The row of charge 0 is
  // dropped.
  const std::vector<ChargeRecord> r =
      Read("name, q ,z,y,x\nfirst,1,3,2,1\n\nsecond,+0.5,-3e0,0,4\nthird,0,9,9,9\n", s);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].charge.Position.x, 0.5);
  EXPECT_EQ(r[0].charge.Position.y, 1.0);
  EXPECT_EQ(r[0].charge.Position.z, 1.5);
  EXPECT_EQ(r[0].charge.Charge, -2.0);
  // The extra parentheses are needed: braces do not shield commas from the preprocessor, which
  // would split the initializer into several macro arguments.
  EXPECT_TRUE((r[0].charge.Colour == RGBQUAD{1, 2, 3, 0}));
  EXPECT_EQ(r[1].charge.Position.x, 2.0);
  EXPECT_EQ(r[1].charge.Position.z, -1.5);
  EXPECT_EQ(r[1].charge.Charge, -1.0);
  EXPECT_EQ(r[1].line, 4);
  EXPECT_EQ(r[1].column, 20);  // the x field
}

struct BadRecord {
  const char* what;
  ChargeFormat format;
  std::string text;
  // Both count from 1. A problem with one field points at that field; a PQR record with a wrong
  // number of fields is reported at column 1.
  int64_t line, column;
  const char* message;  // the whole message
};

TEST(ParseChargeText, BadRecordsNameTheLineAndTheField) {
  const std::string good = "ATOM 1 N ALA A 1 0 0 0 0.5 1.8\n";  // line 1
  const std::string header = "x,y,z,q\n";
  // Field numbers in the messages count the fields present, so y is field 8 with a chain id and x
  // is field 6 without one. Limits apply after scaling: 2e16 * 1e-10 is 2e6 metres, above the 1e6
  // allowed. An empty cell is reported where its blanks end, so in "1, ,3,4" that is column 4, the
  // comma.
  const BadRecord cases[] = {
      {"a PQR record too short", ChargeFormat::Pqr, good + "ATOM 2 CA ALA 1 0 0 0.5 1.8\n", 2, 1,
       "ATOM record has 9 fields; want 10 or 11: record name, serial, atom name, residue name, "
       "[chain id], residue number, x, y, z, charge, radius"},
      {"a PQR record too long", ChargeFormat::Pqr, "HETATM 1 O HOH W 5 1 2 3 0 1.4 extra\n", 1, 1,
       "HETATM record has 12 fields; want 10 or 11: record name, serial, atom name, residue "
       "name, [chain id], residue number, x, y, z, charge, radius"},
      {"a coordinate not a number", ChargeFormat::Pqr, good + "ATOM 2 CA ALA A 1 0 zero 0 1 1\n", 2,
       21, "ATOM record: y (field 8) must be a finite number, not 'zero'"},
      {"a coordinate without the chain id", ChargeFormat::Pqr, "ATOM 2 CA ALA 1 1.5x 0 0 1 1\n", 1,
       17, "ATOM record: x (field 6) must be a finite number, not '1.5x'"},
      {"a charge not finite", ChargeFormat::Pqr, "ATOM 2 CA ALA 1 0 0 0 inf 1\n", 1, 23,
       "ATOM record: charge (field 9) must be a finite number, not 'inf'"},
      {"a radius below 0", ChargeFormat::Pqr, "ATOM 2 CA ALA 1 0 0 0 1 -1\n", 1, 25,
       "ATOM record: radius (field 10) must not be below 0"},
      {"a coordinate too far", ChargeFormat::Pqr, "ATOM 2 CA ALA 1 0 0 2e16 1 1\n", 1, 21,
       "ATOM record: z (field 8) times the scale must be a finite coordinate of at most 1e+06 "
       "metres, not 2e+06"},
      {"a charge too small", ChargeFormat::Pqr, "ATOM 2 CA ALA 1 0 0 0 1e-40 1\n", 1, 23,
       "ATOM record: charge (field 9) times q_scale must be a signed strength from 1e-30 to 1e+30 "
       "in size (not 0), not 1e-40"},
      {"a control byte quoted", ChargeFormat::Pqr, "ATOM 2 CA ALA 1 0\x01 0 0 1 1\n", 1, 17,
       "ATOM record: x (field 6) must be a finite number, not '0\\x01'"},
      {"a CSV header without q", ChargeFormat::Csv, "x,y,z,charge\n1,2,3,4\n", 1, 1,
       "the header has no column q; a charge file in CSV names x, y, z and q in its first line"},
      {"a CSV header naming x twice", ChargeFormat::Csv, "x,y,z,q, x\n", 1, 10,
       "the header names column x twice"},
      {"a CSV row too short", ChargeFormat::Csv, header + "1,2,3,4\n1,2,3\n", 3, 5,
       "the row has 3 fields; the header has 4"},
      {"a CSV cell empty", ChargeFormat::Csv, header + "1, ,3,4\n", 2, 4,
       "y (field 2) must be a finite number, not ''"},
      {"a CSV cell with a unit", ChargeFormat::Csv, header + "1,2,3,4 e\n", 2, 7,
       "q (field 4) must be a finite number, not '4 e'"},
      {"an empty CSV file", ChargeFormat::Csv, "\n\n", 1, 1,
       "the file is empty; a charge file in CSV starts with a header"},
  };
  for (const BadRecord& c : cases) {
    ChargeFileSettings s = c.format == ChargeFormat::Pqr ? Pqr() : Csv();
    // Room for 10 charges is more than any case needs, so a refusal comes from the record and not
    // from the count.
    ChargeFileResult r = ParseChargeText(c.text, s, 10);
    ASSERT_TRUE(std::holds_alternative<ChargeFileProblem>(r)) << c.what;
    const ChargeFileProblem& e = std::get<ChargeFileProblem>(r);
    EXPECT_EQ(e.line, c.line) << c.what;
    EXPECT_EQ(e.column, c.column) << c.what;
    EXPECT_EQ(e.message, c.message) << c.what;
  }
  // One charge more than the room left is refused at its record.
  ChargeFileResult full = ParseChargeText(good + good, Pqr(), 1);
  ASSERT_TRUE(std::holds_alternative<ChargeFileProblem>(full));
  EXPECT_EQ(std::get<ChargeFileProblem>(full).line, 2);
  EXPECT_EQ(std::get<ChargeFileProblem>(full).message,
            "one charge too many: a scene holds at most 100000 charges");
}

// The nearest pair found through the grid is the one every pair in order gives.
TEST(ChargesTooClose, TheGridFindsThePairAWalkOverEveryPairFinds) {
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> place(-1, 1);
  for (int round = 0; round < 40; ++round) {
    ChargeArray charges(200);
    for (FieldCharge& c : charges) c.Position = {place(random), place(random), place(random)};
    // Steps grow from 0.005 to 0.2 in a cube of side 2, so the rounds go from hardly any close
    // pairs to many.
    const double step = 0.005 * (round + 1);
    // The pair wanted is the first in this order, with the lowest later index and then the lowest
    // earlier one, whatever its distance. It stays empty when no pair is too close, and the grid
    // must then find none either.
    std::optional<std::pair<size_t, size_t>> want;
    for (size_t later = 1; later < charges.size() && !want; ++later)
      for (size_t earlier = 0; earlier < later && !want; ++earlier) {
        const Vector3& a = charges[earlier].Position;
        const Vector3& b = charges[later].Position;
        const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        // Charges exactly one step apart are allowed. Written as a negated >=, the test also
        // counts a distance that is NaN as too close.
        if (!(std::sqrt(dx * dx + dy * dy + dz * dz) >= step)) want = {earlier, later};
      }
    EXPECT_EQ(ChargesTooClose(charges, step), want) << "step " << step;
  }
}

class ChargeFileScene : public ::testing::Test {
 protected:
  // The process id keeps test processes running at the same time out of each other's folders.
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("charge_file_test_" + std::to_string(::getpid()));
  // Creates dir_ as well as data within it, so Write can use either.
  void SetUp() override { std::filesystem::create_directories(dir_ / "data"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // path is returned. Binary mode keeps the line ends as given.
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // Each call overwrites the same scene.toml, so one test can try many scenes beside the same
  // charge files.
  SceneResult ReadScene(const std::string& text) {
    return ReadSceneFile(Write("scene.toml", text));
  }
  // Use it only where an error is expected: a scene that reads well fails the test here and gives
  // an empty string.
  std::string ErrorOf(const SceneResult& r) {
    EXPECT_TRUE(std::holds_alternative<SceneError>(r));
    return std::holds_alternative<SceneError>(r) ? std::get<SceneError>(r).Describe() : "";
  }
};

TEST_F(ChargeFileScene, PqrAndCsvFilesReadBackAfterTheScenesOwnCharges) {
  Write("data/m.pqr", "ATOM 1 N ALA A 1 1.0 0 0 -0.5 1.8\nHETATM 2 NA NA 2 0 2.0 0 1.0 1.2\n");
  Write("pairs.CSV", "q,x,y,z\n2,0,0,1\n-1,0,0,-1\n");
  // The step must be far below the spacing of the charges, which here is about 2.2e-10 m at the
  // closest, or they would be refused as too close. The upper-case ending of pairs.CSV must still
  // select the format, and "./" within a path is accepted.
  const SceneResult r = ReadScene(
      "[field]\nstep = 1e-11\n"
      "[[charge]]\nat = [0.5, 0, 0]\nq = 3\n"
      "[[charge_file]]\npath = \"data/./m.pqr\"\ncolour = \"#00ff00\"\n"
      "[[charge_file]]\npath = \"pairs.CSV\"\nscale = 1e-9\nq_scale = 0.5\n");
  // The streamed ErrorOf runs only when the assertion fails; otherwise its own check would fail on
  // a good scene.
  ASSERT_TRUE(std::holds_alternative<Scene>(r)) << ErrorOf(r);
  const ChargeArray& c = std::get<Scene>(r).charges;
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0].Charge, 3.0);
  EXPECT_EQ(c[1].Position.x, 1e-10);
  EXPECT_EQ(c[1].Charge, -0.5);
  EXPECT_TRUE((c[1].Colour == RGBQUAD{0, 255, 0, 0}));
  EXPECT_EQ(c[2].Position.y, 2.0 * 1e-10);
  EXPECT_EQ(c[2].Charge, 1.0);
  // The second file has its own scale and q_scale: z is 1 * 1e-9 and the charge 2 * 0.5 = 1.
  EXPECT_EQ(c[3].Position.z, 1e-9);
  EXPECT_EQ(c[3].Charge, 1.0);
  EXPECT_TRUE(c[3].Colour == kRed);
  EXPECT_EQ(c[4].Position.z, -1e-9);
  EXPECT_EQ(c[4].Charge, -0.5);
}

TEST_F(ChargeFileScene, RefusalsNameTheFileTheLineAndTheField) {
  const std::string d = dir_.string();
  Write("bad.pqr", "REMARK\nATOM 1 N ALA A 1 0 0 nope 1 1\n");
  Write("near.csv", "x,y,z,q\n0,0,0,1\n0,0,0.001,-1\n");
  // Reads without a problem but yields no charge, so the refusal comes from the scene and not from
  // this file.
  Write("empty.csv", "x,y,z,q\n0,0,0,0\n");
  Write("data.txt", "x,y,z,q\n");
  const struct {
    const char* what;
    std::string text;
    std::string error;  // the whole line
  } cases[] = {
      {"a bad record", "[[charge_file]]\npath = \"bad.pqr\"\n",
       d + "/bad.pqr:2:22: ATOM record: z (field 9) must be a finite number, not 'nope'"},
      {"a file that cannot be read", "[[charge_file]]\npath = \"none.pqr\"\n",
       d + "/none.pqr: cannot read the charge file: No such file or directory (charge_file 1 of " +
           d + "/scene.toml:1)"},
      {"a folder", "[[charge_file]]\npath = \"data\"\nformat = \"csv\"\n",
       d +
           "/data: is a directory; give the path of a charge file (.pqr or .csv) (charge_file 1 "
           "of " +
           d + "/scene.toml:1)"},
      {"charges within a step", "[[charge_file]]\npath = \"near.csv\"\n",
       d + "/near.csv:3:1: charge 2 lies within one step (0.01 m) of charge 1; charges must be "
           "at least one step apart"},
      {"no charge at all", "[[charge_file]]\npath = \"empty.csv\"\n",
       d + "/scene.toml:1:1: the charge files hold no charge; a scene needs at least one "
           "[[charge]] table with at = [x, y, z] and q, or a [[charge_file]]"},
      {"an absolute path", "[[charge_file]]\npath = \"/etc/passwd\"\nformat = \"csv\"\n",
       d + "/scene.toml:2:8: charge_file 1 path must name a file relative to the scene file's "
           "folder and within it, not \"/etc/passwd\""},
      {"a path out of the folder", "[[charge_file]]\npath = \"data/../../x.pqr\"\n",
       d + "/scene.toml:2:8: charge_file 1 path must name a file relative to the scene file's "
           "folder and within it, not \"data/../../x.pqr\""},
      {"no format", "[[charge_file]]\npath = \"data.txt\"\n",
       d + "/scene.toml:2:8: charge_file 1 has no format: give format = \"pqr\" or \"csv\", or a "
           "path ending in .pqr or .csv"},
      {"an unknown format", "[[charge_file]]\npath = \"data.txt\"\nformat = \"xyz\"\n",
       d + "/scene.toml:3:10: charge_file 1 format must be \"pqr\" or \"csv\", not \"xyz\""},
      {"a scale of 0", "[[charge_file]]\npath = \"near.csv\"\nscale = 0\n",
       d + "/scene.toml:3:9: charge_file 1 scale must be a number above 0 and at most 1e+06, "
           "not 0"},
      {"no path", "[[charge_file]]\nformat = \"csv\"\n",
       d + "/scene.toml:1:1: charge_file 1 has no 'path', the file of its charges"},
      {"an unknown key", "[[charge_file]]\npath = \"near.csv\"\nunits = \"nm\"\n",
       d + "/scene.toml:3:1: unknown key 'units' in charge_file 1 ([[charge_file]]); allowed: "
           "path, format, scale, q_scale, colour"},
  };
  // Bad content is reported at its place in the charge file, while a bad key or value is reported
  // in scene.toml. Files that cannot be opened or read name both.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(ReadScene(c.text)), c.error) << c.what;

  // The text alone reads no files.
  const SceneResult pure = ParseSceneText("[[charge_file]]\npath = \"near.csv\"\n", "t.toml");
  // The file near.csv is not even looked for: parsing from text refuses the table itself, and
  // t.toml is only the name used in the message.
  EXPECT_EQ(ErrorOf(pure),
            "t.toml:1:1: charge_file 1: charge files are read only with a scene file read from "
            "disk");
}

TEST_F(ChargeFileScene, StepsOfAngstromsMeetTheFieldsRange) {
  Write("m.pqr", "ATOM 1 N ALA A 1 0 0 0 -0.5 1.8\nATOM 2 N ALA A 1 1.2 0 0 0.5 1.8\n");
  // The charges are 1.2e-10 m apart, more than two steps of 5e-11, so scenes at the scale of atoms
  // are accepted.
  const SceneResult ok = ReadScene("[field]\nstep = 5e-11\n[[charge_file]]\npath = \"m.pqr\"\n");
  ASSERT_TRUE(std::holds_alternative<Scene>(ok)) << ErrorOf(ok);
  // A step whose power would let the field overflow is refused at the step.
  EXPECT_EQ(ErrorOf(ReadScene("[field]\nstep = 1e-10\npower = 15\n[[charge]]\nat = [0, 0, 0]\n"
                              "q = 1\n")),
            dir_.string() +
                "/scene.toml:2:8: field.step to the power field.power must be at least 1e-120, so "
                "that the field stays finite, not 1e-150; use a longer step or a lower power");
  // 1e-6 to the power 20 is 1e-120, right at the least value allowed, so the limit itself has to
  // pass.
  EXPECT_FALSE(StepPowerProblem(1e-6, 20).has_value());  // the old limits stay within it
}

}  // namespace
