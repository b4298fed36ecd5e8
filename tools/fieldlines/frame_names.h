#pragma once
// The names of a flight's picture files: a pattern such as "shots/frame%05d.png" with one
// number field, %d or %Nd or %0Nd (N at most 20), and %% for a percent sign. The pattern
// is never handed to printf.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct FrameNamePattern {
  std::string before, after;  // the text around the number, %% already made %
  int width = 0;              // at least this many digits
  bool zeros = false;         // padded with zeros (else with blanks)
};

// The pattern, or nullopt when it has no number field, more than one, or another %.
std::optional<FrameNamePattern> ParseFrameNamePattern(std::string_view text);

// The name of frame n.
std::string FrameName(const FrameNamePattern& pattern, int64_t n);
