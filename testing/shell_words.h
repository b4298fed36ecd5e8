#pragma once
// The words of a line as a POSIX shell splits one without expansions: blanks (space, tab,
// newline) separate, single quotes keep everything up to the next one, a backslash keeps the
// next character. The explorer's copied commands are read back with it. An unclosed quote
// gives no words.

#include <string>
#include <vector>

inline std::vector<std::string> ShellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == ' ' || c == '\n' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else if (c == '\'') {
      const size_t end = line.find('\'', k + 1);
      if (end == std::string::npos) return {};
      word += line.substr(k + 1, end - k - 1);
      k = end;
      in_word = true;
    } else if (c == '\\' && k + 1 < line.size()) {
      word += line[++k];
      in_word = true;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}
