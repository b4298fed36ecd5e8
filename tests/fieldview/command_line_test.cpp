// The explorer's command line: a scene file, --help, --version, and one line for anything
// else.

#include "fieldview/command_line.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
  std::vector<std::string> args;
  FieldviewLine::Kind kind;
  std::string scene;  // Run: the file; Refused: a part of the message
  bool fly = false;   // Run: flying from the start
};

TEST(FieldviewLine, TakesOneSceneFileHelpAndVersion) {
  using K = FieldviewLine::Kind;
  const LineCase cases[] = {
      {{}, K::Run, ""},
      {{"scenes/quadrupole.toml"}, K::Run, "scenes/quadrupole.toml"},
      {{"--", "-odd name.toml"}, K::Run, "-odd name.toml"},
      {{"--fly", "a.toml"}, K::Run, "a.toml", true},
      {{"--", "--fly"}, K::Run, "--fly"},
      {{"--help"}, K::Help, ""},
      {{"a.toml", "--version"}, K::Version, ""},
      {{"--bogus"}, K::Refused, "unknown option '--bogus'"},
      {{"a.toml", "b.toml"}, K::Refused, "unexpected argument 'b.toml'"},
      {{""}, K::Refused, "empty"},
  };
  for (const LineCase& c : cases) {
    const FieldviewLine line = ParseFieldviewLine(c.args);
    ASSERT_EQ(line.kind, c.kind) << ::testing::PrintToString(c.args);
    if (c.kind == K::Run) {
      EXPECT_EQ(line.scene, c.scene);
      EXPECT_EQ(line.fly, c.fly);
    }
    if (c.kind == K::Refused) {
      EXPECT_NE(line.text.find(c.scene), std::string::npos) << line.text;
      EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
    }
    if (c.kind == K::Version) {
      EXPECT_EQ(line.text, std::string("fieldview ") + kProjectVersion + "\n");
    }
  }
}

}  // namespace
