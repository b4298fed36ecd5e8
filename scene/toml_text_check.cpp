/*
 * Walks a text once from start to end and returns the first place where the bytes are not UTF-8 or
 * where a character beyond ASCII stands outside strings and comments, or after a backslash in a
 * multi-line basic string. Decode reads one character at a time, and a small state machine tracks
 * which kind of string or comment the walk is in. It follows only quotes, backslashes, # and line
 * ends, so passing this check does not make the text valid TOML.
 */
#include "scene/toml_text_check.h"

#include <cstdio>

namespace {

// Reads one UTF-8 character at text[i]: its code point and its length in bytes, or a
// length of 0 when the bytes there are not UTF-8 (overlong forms and surrogates included).
struct Character {
  char32_t code = 0;
  size_t length = 0;
};

// The caller must pass i below text.size(). The lead byte gives the length and the top bits, and
// each following byte adds six more: C3 A9 gives 3, then 3 x 64 + 0x29 = 0xE9, with length 2.
Character Decode(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return uint8_t(text[k]); };
  const uint8_t b0 = byte(i);
  if (b0 < 0x80) return {b0, 1};
  size_t n = 0;
  char32_t code = 0, least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, code = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, code = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, code = b0 & 0x07, least = 0x10000;
  } else {
    return {};
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + n > text.size()) return {};
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // least is the smallest code that needs n bytes, so C0 80, which decodes to 0, is refused as
  // overlong.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, n};
}

std::string CodeText(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", unsigned(code));
  return text;
}

enum class Where { Outside, Comment, Basic, Literal, MultiBasic, MultiLiteral };

}  // namespace

std::optional<TextProblem> CheckTomlText(std::string_view text) {
  Where where = Where::Outside;
  // In a multi-line basic string: just after a backslash, and in the blanks and line ends
  // that follow a line-ending backslash.
  bool escaped = false, trimming = false;
  // Columns count characters, not bytes, so a two-byte letter moves the column by one.
  int64_t line = 1, column = 1;
  const auto starts = [&](size_t i, std::string_view s) { return text.substr(i, s.size()) == s; };
  for (size_t i = 0; i < text.size();) {
    const Character c = Decode(text, i);
    if (c.length == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x", unsigned(uint8_t(text[i])));
      return TextProblem{line, column,
                         std::string("not a TOML file: the text is not UTF-8 (byte ") + hex + ")"};
    }
    const bool plain = c.code < 0x80;
    if (!plain && (where == Where::Outside || escaped || trimming)) {
      return TextProblem{
          line, column,
          "not a TOML file: the character " + CodeText(c.code) +
              (where == Where::Outside
                   ? " outside a string or comment; only strings and comments may hold "
                     "characters beyond ASCII"
                   : " after a backslash in a multi-line string; a backslash there escapes a "
                     "character or ends a line")};
    }
    size_t advance = c.length;
    // Characters beyond ASCII become a zero here, which matches none of the delimiters tested
    // below.
    const char ch = plain ? char(c.code) : '\0';
    switch (where) {
      case Where::Outside:
        if (ch == '#') where = Where::Comment;
        if (ch == '"') {
          where = starts(i, "\"\"\"") ? Where::MultiBasic : Where::Basic;
          if (where == Where::MultiBasic) advance = 3;
        }
        if (ch == '\'') {
          where = starts(i, "'''") ? Where::MultiLiteral : Where::Literal;
          if (where == Where::MultiLiteral) advance = 3;
        }
        break;
      case Where::Comment:
        if (ch == '\n') where = Where::Outside;
        break;
      case Where::Basic:
        // Stepping over the escaped character keeps \" from closing the string. A line end is not
        // skipped, since it must end the string, nor is a byte beyond ASCII, since two bytes would
        // stop inside a longer character.
        if (ch == '\\' && i + 1 < text.size() && text[i + 1] != '\n' && uint8_t(text[i + 1]) < 0x80)
          advance = 2;  // the escaped character
        else if (ch == '"' || ch == '\n')
          where = Where::Outside;
        break;
      case Where::Literal:
        if (ch == '\'' || ch == '\n') where = Where::Outside;
        break;
      case Where::MultiBasic: {
        const bool blank = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
        if (escaped) {
          // The character a backslash escapes; a blank starts a line-ending backslash.
          escaped = false;
          trimming = blank;
          // Leaves before the quote test, so in \"""" the first quote is escaped and the other
          // three close the string.
          break;
        }
        // The first character that is not blank ends the trimming and is still tested below, as it
        // may be a backslash or the closing quotes.
        if (trimming && blank) break;
        trimming = false;
        if (ch == '\\') {
          escaped = true;
        } else if (starts(i, "\"\"\"")) {
          where = Where::Outside;
          advance = 3;
        }
        break;
      }
      case Where::MultiLiteral:
        if (starts(i, "'''")) {
          where = Where::Outside;
          advance = 3;
        }
        break;
    }
    // Quotes after a closing triple belong to the string: """a"""" ends in a quote.
    if (where == Where::Outside && advance == 3)
      while (i + advance < text.size() && text[i + advance] == text[i]) ++advance;
    // Recounts the position over everything consumed, since advance can cover several characters,
    // such as three quotes.
    for (size_t k = 0; k < advance;) {
      const Character step = Decode(text, i + k);
      if (text[i + k] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
      k += step.length ? step.length : 1;
    }
    i += advance;
  }
  return std::nullopt;
}
