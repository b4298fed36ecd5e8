// TOML text of numbers, vectors, colours and strings for the scene writer.

#include "scene/scene_values_text.h"

#include <charconv>
#include <cstdint>
#include <system_error>

std::string SceneNumberToml(double value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  if (ec != std::errc()) return "0.0";
  std::string shortest(text, end);
  const size_t e = shortest.find('e');
  if (e == std::string::npos) {
    // A whole number without a point is a TOML integer, which may not hold it.
    if (shortest.find('.') == std::string::npos) return shortest + ".0";
    return shortest;
  }
  // "1e-09" as "1e-9", "1e+30" as "1e30": TOML takes both, the short one reads better.
  std::string mantissa = shortest.substr(0, e + 1);
  size_t k = e + 1;
  if (shortest[k] == '+') {
    ++k;
  } else if (shortest[k] == '-') {
    mantissa += '-';
    ++k;
  }
  while (k + 1 < shortest.size() && shortest[k] == '0') ++k;
  return mantissa + shortest.substr(k);
}

std::string SceneVectorToml(const Vector3& v) {
  std::string text = "[";
  text += SceneNumberToml(v.x);
  text += ", ";
  text += SceneNumberToml(v.y);
  text += ", ";
  text += SceneNumberToml(v.z);
  return text + "]";
}

std::string SceneColourToml(const RGBQUAD& colour) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "\"#";
  for (uint8_t byte : {colour.rgbRed, colour.rgbGreen, colour.rgbBlue}) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text + '"';
}

namespace {

// The length of the UTF-8 character at text[k], or 0 when none starts there: no overlong
// form, no surrogate, nothing beyond U+10FFFF.
size_t CharacterLength(std::string_view text, size_t k) {
  const auto byte = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : uint8_t(0); };
  const uint8_t lead = byte(k);
  const auto follows = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return follows(k + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const uint8_t second = byte(k + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
    if (lead == 0xED && second >= 0xA0) return 0;  // a surrogate
    return follows(k + 1) && follows(k + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const uint8_t second = byte(k + 1);
    if (lead == 0xF0 && second < 0x90) return 0;   // overlong
    if (lead == 0xF4 && second >= 0x90) return 0;  // beyond U+10FFFF
    return follows(k + 1) && follows(k + 2) && follows(k + 3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::optional<std::string> SceneStringToml(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (size_t k = 0; k < text.size();) {
    const size_t length = CharacterLength(text, k);
    if (length == 0) return std::nullopt;
    const char c = text[k];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (uint8_t(c) < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kDigits[uint8_t(c) >> 4];
      out += kDigits[uint8_t(c) & 15];
    } else {
      out.append(text.substr(k, length));
    }
    k += length;
  }
  return out + '"';
}
