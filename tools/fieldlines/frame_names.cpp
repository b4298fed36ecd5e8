/*
 * Splits a file name pattern around its one number field and later joins the parts around a frame
 * number.
 */
#include "tools/fieldlines/frame_names.h"

std::optional<FrameNamePattern> ParseFrameNamePattern(std::string_view text) {
  FrameNamePattern pattern;
  bool seen = false;
  for (size_t k = 0; k < text.size(); ++k) {
    std::string& into = seen ? pattern.after : pattern.before;
    if (text[k] != '%') {
      into.push_back(text[k]);
      continue;
    }
    // A percent sign at the very end has nothing to introduce and is refused.
    if (++k == text.size()) return std::nullopt;
    if (text[k] == '%') {
      into.push_back('%');
      continue;
    }
    if (seen) return std::nullopt;
    if (text[k] == '0') {
      pattern.zeros = true;
      ++k;
    }
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
      pattern.width = pattern.width * 10 + (text[k] - '0');
      // Tested after each digit, so a long run of digits cannot overflow width.
      if (pattern.width > 20) return std::nullopt;
      ++k;
    }
    if (k == text.size() || text[k] != 'd') return std::nullopt;
    seen = true;
  }
  if (!seen) return std::nullopt;
  return pattern;
}

std::string FrameName(const FrameNamePattern& pattern, int64_t n) {
  std::string digits = std::to_string(n);
  // With width 5 and zeros, 42 becomes 00042; a number longer than the width is kept whole.
  if (int(digits.size()) < pattern.width)
    digits.insert(0, size_t(pattern.width) - digits.size(), pattern.zeros ? '0' : ' ');
  return pattern.before + digits + pattern.after;
}
