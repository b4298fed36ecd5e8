#pragma once
// Charges from files that other programs write: PQR (the ATOM and HETATM records of molecular
// electrostatics tools) and CSV (a header naming x, y, z and q). The readers are pure: they
// take the file's text, so a fuzzer can call them on any input.
//
// PQR: whitespace-separated fields, record name, serial, atom name, residue name, [chain id],
// residue number, x, y, z, charge, radius (ten fields, or eleven with the chain id); every
// other record is ignored. CSV: the first line is the header, the columns x, y, z and q in any
// order (other columns ignored), then one charge a line; blank lines are skipped. A record
// whose charge is 0 adds nothing to the field and is left out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/records.h"

enum class ChargeFormat { Pqr, Csv };

// One [[charge_file]] of a scene, as the reader applies it.
struct ChargeFileSettings {
  ChargeFormat format = ChargeFormat::Pqr;
  double scale = 1e-10;  // metres per file unit (PQR coordinates are in angstrom)
  double qScale = 1;     // strength per file unit (PQR charges are in elementary charges)
  RGBQUAD colour = kRed;
};

// A charge and where its record is: the line, and the column of its x field.
struct ChargeRecord {
  FieldCharge charge;
  int64_t line = 0;    // 1-based
  int64_t column = 0;  // 1-based, in bytes
};

// A bad record: its line, the column of the field at fault, and what is wrong with it.
struct ChargeFileProblem {
  int64_t line = 0;
  int64_t column = 0;
  std::string message;  // names the field: "x (field 6) must be a number, not 'abc'"
};

using ChargeFileResult = std::variant<std::vector<ChargeRecord>, ChargeFileProblem>;

// The charges of the text in file order, each strength and coordinate checked against the
// scene's rules; at most `most` charges (one more is refused).
ChargeFileResult ParseChargeText(std::string_view text, const ChargeFileSettings& settings,
                                 size_t most);

// The default scale of a format: 1e-10 m for PQR, 1 for CSV.
double DefaultChargeScale(ChargeFormat format);
