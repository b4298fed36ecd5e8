// The number, vector, size and frame-range parsers behind the options (options.h).

#include <charconv>
#include <cmath>
#include <system_error>

#include "tools/fieldlines/options.h"

// Accepts the text only when all of it is one finite number. The test of end refuses trailing
// characters, as in 12px; empty text, a leading blank and a plus sign already fail in from_chars.
std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<Vector3> ParseVector(std::string_view text) {
  double c[3];
  for (int k = 0; k < 3; ++k) {
    const size_t comma = text.find(',');
    // A comma must follow the first two numbers and not the third: 1,2 fails at k = 1 and 1,2,3,4
    // at k = 2.
    if ((k < 2) != (comma != std::string_view::npos)) return std::nullopt;
    const std::optional<double> v = ParseNumber(text.substr(0, comma));
    if (!v) return std::nullopt;
    c[k] = *v;
    if (k < 2) text.remove_prefix(comma + 1);
  }
  return Vector3{c[0], c[1], c[2]};
}

namespace {

// A value outside the range of Whole is refused, not cut down. Signed types take a minus sign, so
// the callers check the sign themselves.
template <typename Whole>
std::optional<Whole> ParseWhole(std::string_view text) {
  Whole value = 0;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, value);
  if (ec != std::errc() || end != last || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PictureSize> ParseSize(std::string_view text) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int32_t> w = ParseWhole<int32_t>(text.substr(0, x));
  // A second x stays in this part and makes it fail, as in 10x20x30.
  const std::optional<int32_t> h = ParseWhole<int32_t>(text.substr(x + 1));
  if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
  if (int64_t(*w) * int64_t(*h) * 4 > kMaxPictureBytes) return std::nullopt;
  return PictureSize{*w, *h};
}

// Either side may be left out and then stays unset: 10: has no end, :20 no start, and a lone colon
// sets neither.
std::optional<FrameRange> ParseFrameRange(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  FrameRange range;
  const std::string_view from = text.substr(0, colon), to = text.substr(colon + 1);
  if (!from.empty()) {
    range.from = ParseWhole<int64_t>(from);
    if (!range.from || *range.from < 0) return std::nullopt;
  }
  if (!to.empty()) {
    range.to = ParseWhole<int64_t>(to);
    if (!range.to || *range.to < 0) return std::nullopt;
  }
  // Since the end is not part of the range, 5:5 would hold no frame and is refused.
  if (range.from && range.to && !(*range.from < *range.to)) return std::nullopt;
  return range;
}
