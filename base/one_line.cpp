/*
 * Copies text byte by byte, replacing each control byte with a backslash escape.
 */
#include "base/one_line.h"

#include <cstdint>

std::string OneLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so UTF-8 bytes from 0x80 up pass unchanged.
    const auto byte = uint8_t(c);
    if (byte >= 0x20 && byte != 0x7F) {
      line += c;
      continue;
    }
    line += '\\';
    switch (c) {
      case '\n': line += 'n'; break;
      case '\t': line += 't'; break;
      case '\r': line += 'r'; break;
      default:
        line += 'x';
        // High nibble first: byte 0x1B gives \x1b.
        line += kHex[byte >> 4];
        line += kHex[byte & 0xF];
    }
  }
  return line;
}
