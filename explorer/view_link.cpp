/*
 * Writes a view as key=value pairs joined by "&", and takes such a fragment apart again.
 * FragmentPairs splits and decodes without judging keys or values; FragmentNumber and
 * FragmentVector then parse a single decoded value strictly, giving none for malformed text.
 */
#include "explorer/view_link.h"

#include <charconv>
#include <cmath>

namespace {

std::string Vector(const Vector3& v) {
  return ExactNumber(v.x) + "," + ExactNumber(v.y) + "," + ExactNumber(v.z);
}

}  // namespace

std::string ViewFragment(const ViewDescription& view) {
  std::string fragment = "pos=" + Vector(view.pos);
  fragment += "&forward=" + Vector(view.forward);
  fragment += "&up=" + Vector(view.up);
  fragment += "&view-distance=" + ExactNumber(view.viewDistance);
  fragment += "&step=" + ExactNumber(view.step);
  fragment += "&power=" + ExactNumber(view.power);
  fragment += "&lines=" + std::to_string(view.lines);
  fragment += "&renderer=" + std::string(SceneRendererName(view.renderer));
  fragment += "&anaglyph=" + std::string(view.anaglyph ? "1" : "0");
  fragment += "&swap-eyes=" + std::string(view.swapEyes ? "1" : "0");
  fragment += "&eye-distance=" + ExactNumber(view.eyeDistance);
  fragment += "&colour=" + std::string(LineColouringName(view.colour));
  // These three are optional in the view, and an unset one leaves its key out of the link.
  if (view.integrator) fragment += "&integrator=" + std::string(IntegratorName(*view.integrator));
  if (view.seeding) fragment += "&seeding=" + std::string(SeedingName(*view.seeding));
  if (view.bound) fragment += "&bound=" + ExactNumber(*view.bound);
  return fragment;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" without two hex digits after it is kept as it stands: "%2C" becomes a comma, while "%4"
// and "%zz" stay unchanged.
std::string Decoded(std::string_view text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '+') {
      out += ' ';
    } else if (text[k] == '%' && k + 2 < text.size() && HexDigit(text[k + 1]) >= 0 &&
               HexDigit(text[k + 2]) >= 0) {
      out += char(HexDigit(text[k + 1]) * 16 + HexDigit(text[k + 2]));
      k += 2;
    } else {
      out += text[k];
    }
  }
  return out;
}

}  // namespace

// Splitting comes before decoding, so an encoded "&" or "=" stays part of its value. "#a=1&&b"
// gives a with 1 and b with an empty value; repeated keys are all kept, in order.
std::vector<std::pair<std::string, std::string>> FragmentPairs(std::string_view fragment) {
  if (!fragment.empty() && fragment[0] == '#') fragment.remove_prefix(1);
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!fragment.empty()) {
    const size_t amp = fragment.find('&');
    const std::string_view pair = fragment.substr(0, amp);
    const size_t eq = pair.find('=');
    if (!pair.empty())
      pairs.emplace_back(Decoded(pair.substr(0, eq)), eq == std::string_view::npos
                                                          ? std::string()
                                                          : Decoded(pair.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    fragment.remove_prefix(amp + 1);
  }
  return pairs;
}

std::optional<double> FragmentNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // from_chars takes no leading plus. One written plainly in a link has already been decoded to a
  // space, which the loop above skips.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "5m" fails; isfinite refuses the "inf" and "nan" that
  // from_chars accepts.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<Vector3> FragmentVector(std::string_view text) {
  double v[3];
  for (int k = 0; k < 3; ++k) {
    const size_t comma = text.find(',');
    // The first two numbers need a comma after them and the third must have none, so both "1,2"
    // and "1,2,3,4" are refused.
    if ((k < 2) == (comma == std::string_view::npos)) return std::nullopt;
    const std::optional<double> n = FragmentNumber(text.substr(0, comma));
    if (!n) return std::nullopt;
    v[k] = *n;
    if (k < 2) text.remove_prefix(comma + 1);
  }
  return Vector3{v[0], v[1], v[2]};
}
