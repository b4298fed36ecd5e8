#pragma once
// A check of a scene file's text before the TOML parser sees it. The parser of toml++ 3.3
// (Debian 12) classifies some non-ASCII characters with an incomplete table and then runs
// into undefined behaviour: characters U+00A1 to U+0499 outside strings and comments, or
// after a backslash in a multi-line basic string. TOML allows no non-ASCII character in
// either place, so refusing every one there (and any text that is not UTF-8) refuses only
// what is not TOML, with a clearer message than the parser's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TextProblem {
  int64_t line = 1;    // 1-based
  int64_t column = 1;  // 1-based, in characters
  std::string message;
};

std::optional<TextProblem> CheckTomlText(std::string_view text);
