#pragma once
// Reads the number at the start of a typed answer: leading blanks are skipped, an optional
// sign, digits with "." as the decimal separator, and an optional exponent (E or e and a
// signed whole number). Reading stops at the first character that cannot continue the
// number; a text that does not begin with a number reads as 0. Pure: no toolkit, no
// locale, nothing read outside the text.

#include <cstddef>
#include <string_view>

struct NumberReading {
  double Value = 0;    // the number read; 0 when the text does not begin with one
  size_t Length = 0;   // characters taken, leading blanks included; 0 when no number
  bool Finite = true;  // false when the number lies beyond the range of a double
};

NumberReading ReadLeadingNumber(std::string_view text);
