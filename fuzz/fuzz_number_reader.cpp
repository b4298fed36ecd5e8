// Fuzzes ReadLeadingNumber, the reader of the typed answer of the "Perspective..." dialog,
// and the dialog's acceptance of the answer, with any bytes. The text lies in a heap block of
// exactly its size, so the address sanitizer sees any read past its end.
//
// Checked: the reading takes no more characters than there are; no number means value 0
// and nothing taken; a number taken ends on a digit or its point, and reading just the characters
// it took gives the same result bit for bit; the value is finite and agrees bit for bit with the C
// library's strtod of the same characters, or the number lies beyond the range of a double and is
// flagged so. The dialog takes exactly the finite readings above 0.01, and the default text it
// would then show reads back as the same distance to 15 digits.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "viewer/number_reader.h"
#include "viewer/settings.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

bool SameReading(const NumberReading& a, const NumberReading& b) {
  return SameBits(a.Value, b.Value) && a.Length == b.Length && a.Finite == b.Finite;
}

// What the Perspective dialog makes of the answer.
void CheckDialog(std::string_view text, const NumberReading& reading) {
  const std::optional<double> taken = ReadTypedPerspective(text);
  const bool acceptable = reading.Finite && reading.Value > kMinTypedPerspective;
  CHECK(taken.has_value() == acceptable);
  if (!taken) return;
  CHECK(SameBits(*taken, reading.Value));
  const std::string shown = PerspectiveDefaultText(*taken);
  const NumberReading again = ReadLeadingNumber(shown);
  CHECK(again.Length == shown.size() && again.Finite);
  // Half a unit of the 15th digit is at most 5e-15 of the value.
  CHECK(std::fabs(again.Value - *taken) <= 1e-14 * *taken);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::unique_ptr<char[]> block(new char[size]);
  if (size != 0) std::memcpy(block.get(), data, size);
  const std::string_view text(block.get(), size);

  const NumberReading reading = ReadLeadingNumber(text);
  CheckDialog(text, reading);
  CHECK(reading.Length <= size);
  CHECK(std::isfinite(reading.Value));
  if (reading.Length == 0) {
    CHECK(SameBits(reading.Value, 0.0) && reading.Finite);
    return 0;
  }
  if (!reading.Finite) CHECK(reading.Value == 0);

  // What was taken: blanks, then a number that ends on a digit or its point ("5.").
  const std::string_view taken = text.substr(0, reading.Length);
  CHECK(IsDigit(taken.back()) || taken.back() == '.');
  size_t first = 0;
  while (first < taken.size() && IsBlank(taken[first])) ++first;
  CHECK(first < taken.size());

  // The characters taken, read alone, read the same.
  const std::unique_ptr<char[]> prefix(new char[reading.Length]);
  std::memcpy(prefix.get(), block.get(), reading.Length);
  CHECK(SameReading(ReadLeadingNumber(std::string_view(prefix.get(), reading.Length)), reading));

  // The C library reads the same number from the same characters (plain decimal only: it
  // would also take hexadecimal, "inf" and "nan", which the scan above never takes).
  const std::string number(taken.substr(first));
  for (char c : number)
    CHECK(IsDigit(c) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E');
  errno = 0;
  char* end = nullptr;
  const double expected = std::strtod(number.c_str(), &end);
  CHECK(end == number.c_str() + number.size());
  if (std::isinf(expected)) {
    CHECK(!reading.Finite);  // too large for a double
  } else {
    CHECK(reading.Finite);
    CHECK(SameBits(reading.Value, expected) || (errno == ERANGE && reading.Value == 0));
  }
  return 0;
}
