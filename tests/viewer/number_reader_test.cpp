#include "viewer/number_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

struct ReadCase {
  const char* Text;
  double Value;
  size_t Length;
  bool Finite;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << '"' << c.Text << '"'; }

class ReadLeadingNumberTable : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadLeadingNumberTable, ReadsValueLengthAndRange) {
  const ReadCase& c = GetParam();
  const NumberReading r = ReadLeadingNumber(c.Text);
  EXPECT_EQ(r.Value, c.Value) << '"' << c.Text << '"';
  EXPECT_EQ(r.Length, c.Length) << '"' << c.Text << '"';
  EXPECT_EQ(r.Finite, c.Finite) << '"' << c.Text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLeadingNumberTable,
    testing::Values(
        ReadCase{"0.5", 0.5, 3, true}, ReadCase{"0.5m", 0.5, 3, true}, ReadCase{"10", 10, 2, true},
        ReadCase{"  \t0.02", 0.02, 7, true}, ReadCase{".25", 0.25, 3, true},
        ReadCase{"7.", 7, 2, true}, ReadCase{"+3", 3, 2, true}, ReadCase{"-2.5", -2.5, 4, true},
        ReadCase{"1.5E2", 150, 5, true}, ReadCase{"1.5e-2x", 0.015, 6, true},
        ReadCase{"2E+3", 2000, 4, true},
        ReadCase{"5e", 5, 1, true},  // a letter without digits ends the number
        ReadCase{"5e+", 5, 1, true}, ReadCase{"5E-x", 5, 1, true}, ReadCase{"1.2.3", 1.2, 3, true},
        ReadCase{"3 4", 3, 1, true},  // blanks only before the number
        ReadCase{"0.1234567890123456789", 0.1234567890123456789, 21, true},
        // Texts that do not begin with a number read as 0.
        ReadCase{"", 0, 0, true}, ReadCase{"   ", 0, 0, true}, ReadCase{"abc", 0, 0, true},
        ReadCase{"m0.5", 0, 0, true}, ReadCase{".", 0, 0, true}, ReadCase{"-", 0, 0, true},
        ReadCase{"+.e5", 0, 0, true}, ReadCase{"inf", 0, 0, true}, ReadCase{"nan", 0, 0, true},
        ReadCase{"Infinity", 0, 0, true},
        ReadCase{"0x10", 0, 1, true},  // no hexadecimal: the 0, then an x
        ReadCase{",5", 0, 0, true},    // the separator is the point only
        // Beyond the range of a double.
        ReadCase{"1e999", 0, 5, false}, ReadCase{"-1e999", 0, 6, false},
        ReadCase{"1.8e308", 0, 7, false}, ReadCase{"0.00001e400", 0, 11, false},
        ReadCase{"1e99999999999999999999999", 0, 25, false},
        // Below the smallest double: rounds to zero, a finite reading.
        ReadCase{"1e-999", 0, 6, true}, ReadCase{"123e-99999999999999999999", 0, 25, true},
        // At the edges of the range.
        ReadCase{"1.7976931348623157e308", std::numeric_limits<double>::max(), 22, true},
        ReadCase{"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min(), 23, true}));

TEST(ReadLeadingNumber, NegativeZeroKeepsItsSign) {
  const NumberReading r = ReadLeadingNumber("-0");
  EXPECT_EQ(r.Value, 0);
  EXPECT_TRUE(std::signbit(r.Value));
}

TEST(ReadLeadingNumber, ManyDigitsAreRoundedOnce) {
  // 400 digits: a value far beyond what a naive digit loop could hold, read exactly.
  std::string text = "1" + std::string(399, '0') + "e-399";
  NumberReading r = ReadLeadingNumber(text);
  EXPECT_EQ(r.Value, 1);
  EXPECT_TRUE(r.Finite);
  EXPECT_EQ(r.Length, text.size());
  r = ReadLeadingNumber("1" + std::string(399, '0'));
  EXPECT_FALSE(r.Finite);
}

TEST(ReadLeadingNumber, StopsAtTheEndOfAViewIntoALongerText) {
  const std::string backing = "12345";
  const NumberReading r = ReadLeadingNumber(std::string_view(backing).substr(0, 2));
  EXPECT_EQ(r.Value, 12);
  EXPECT_EQ(r.Length, 2u);
  const NumberReading e = ReadLeadingNumber(std::string_view("3e5", 2));  // "3e"
  EXPECT_EQ(e.Value, 3);
  EXPECT_EQ(e.Length, 1u);
}

}  // namespace
