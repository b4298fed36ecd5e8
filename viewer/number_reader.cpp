#include "viewer/number_reader.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr int64_t kExponentCap = 1000000000000000;  // far beyond any double's range

}  // namespace

NumberReading ReadLeadingNumber(std::string_view text) {
  NumberReading reading;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && IsBlank(text[i])) ++i;

  // Sign.
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  // Mantissa: digits, optionally a point and more digits. Alongside, the decimal order of
  // magnitude of its first non-zero digit, which tells an overflow from an underflow.
  const size_t mantissa = i;
  size_t digits = 0;
  bool nonzero = false;
  int64_t magnitude = -1;
  while (i < n && IsDigit(text[i])) {
    if (nonzero || text[i] != '0') {
      nonzero = true;
      ++magnitude;
    }
    ++i;
    ++digits;
  }
  if (i < n && text[i] == '.') {
    ++i;
    int64_t position = 0;  // places after the point
    while (i < n && IsDigit(text[i])) {
      ++position;
      if (!nonzero && text[i] != '0') {
        nonzero = true;
        magnitude = -position;
      }
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return reading;  // no number: reads as 0
  size_t end = i;

  // Exponent: taken only when a digit follows the letter and its sign.
  int64_t exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    size_t j = i + 1;
    bool exponent_negative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      exponent_negative = text[j] == '-';
      ++j;
    }
    if (j < n && IsDigit(text[j])) {
      while (j < n && IsDigit(text[j])) {
        if (exponent < kExponentCap) exponent = exponent * 10 + (text[j] - '0');
        ++j;
      }
      if (exponent_negative) exponent = -exponent;
      end = j;
    }
  }
  reading.Length = end;

  // The conversion, correctly rounded to the nearest double; from_chars takes no '+'.
  double value = 0;
  const char* first = text.data() + mantissa;
  const char* last = text.data() + end;
  const std::from_chars_result result =
      std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large for a double, or so small that the nearest double is zero.
    reading.Finite = !(nonzero && magnitude + exponent > 0);
    value = 0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return NumberReading{};  // not reached for the text scanned above
  }
  reading.Value = negative ? -value : value;
  return reading;
}
