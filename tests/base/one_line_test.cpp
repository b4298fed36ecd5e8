// A message as one line: control characters become escapes, everything else stays.

#include "base/one_line.h"

#include <gtest/gtest.h>

namespace {

TEST(OneLine, WritesControlCharactersAsEscapes) {
  const struct {
    std::string text, line;
  } cases[] = {
      {"plain text, 'quoted' and \xc3\xa9", "plain text, 'quoted' and \xc3\xa9"},
      {"saw '\n'", "saw '\\n'"},
      {"a\tb\rc", "a\\tb\\rc"},
      {std::string("nul \0 del \x7f esc \x1b", 17), "nul \\x00 del \\x7f esc \\x1b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(OneLine(c.text), c.line);
}

}  // namespace
