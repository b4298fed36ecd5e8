// The readers of PQR and CSV charge files: the text split into lines and fields, each number
// read with from_chars and checked against the scene's rules, each refusal at its field.

#include "scene/charge_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "scene/scene_rules.h"

namespace {

// The text is a view into the caller's file text and owns nothing, so a field must not outlive
// that text; messages copy what they quote.
struct Field {
  std::string_view text;
  int64_t column = 0;  // 1-based
};

// A problem thrown out of the line being read.
struct Bad {
  ChargeFileProblem problem;
};

// The lines of the text, without their ends ("\n" or "\r\n"), with their numbers.
template <typename Each>
void ForEachLine(std::string_view text, Each&& each) {
  // Blank lines are passed on and counted too, so the numbers match those an editor shows.
  int64_t number = 0;
  size_t at = 0;
  while (at < text.size()) {
    // Without a further newline find gives npos, which min cuts to the text's size, so an
    // unterminated last line is still read. A final newline adds no empty line after it.
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    each(++number, line);
    at = end + 1;
  }
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A run of blanks is one separator, so no field is empty: "ATOM  1" gives fields at columns 1 and
// 7.
std::vector<Field> Words(std::string_view line) {
  std::vector<Field> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && Blank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !Blank(line[at])) ++at;
    if (at > start) words.push_back({line.substr(start, at - start), int64_t(start) + 1});
  }
  return words;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// The comma-separated cells of a CSV line, each trimmed of blanks.
std::vector<Field> Cells(std::string_view line) {
  std::vector<Field> cells;
  size_t at = 0;
  // The loop ends at the cell that reaches the line's end, not at the last comma, so "1,,3," gives
  // four cells, the second and fourth empty. There is at least one cell even for an empty line,
  // which lets callers use the first and last unchecked.
  for (;;) {
    const size_t end = std::min(line.find(',', at), line.size());
    const std::string_view raw = line.substr(at, end - at);
    // The blanks skipped in front are counted so that the column points at the value itself: in "
    // 1, 2" the cells are at columns 2 and 5.
    size_t lead = 0;
    while (lead < raw.size() && Blank(raw[lead])) ++lead;
    cells.push_back({Trimmed(raw), int64_t(at + lead) + 1});
    if (end == line.size()) break;
    at = end + 1;
  }
  return cells;
}

// A field quoted for a message: at most 40 bytes, control bytes as escapes.
std::string Quoted(std::string_view text) {
  std::string q = "'";
  for (char c : text.substr(0, 40)) {
    // The casts matter where char is signed: bytes from 0x80 up would be negative and pass for
    // control bytes. As it is they are copied unchanged, while a tab becomes \x09.
    if (uint8_t(c) < 0x20 || c == 0x7f) {
      static const char kHex[] = "0123456789abcdef";
      q += "\\x";
      q += kHex[uint8_t(c) >> 4];
      q += kHex[uint8_t(c) & 15];
    } else {
      q += c;
    }
  }
  return q + (text.size() > 40 ? "...'" : "'");
}

[[noreturn]] void Refuse(int64_t line, const Field& field, std::string message) {
  throw Bad{{line, field.column, std::move(message)}};
}

double Number(int64_t line, const Field& field, const std::string& name) {
  double value = 0;
  const char* first = field.text.data();
  const char* last = first + field.text.size();
  if (!field.text.empty() && *first == '+') ++first;  // from_chars reads no plus sign
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole field must be used up, so 1.5abc is refused. from_chars also accepts inf and nan,
  // which the isfinite test turns away, and reports 1e999 as out of range.
  if (error != std::errc() || end != last || first == last || !std::isfinite(value))
    Refuse(line, field, name + " must be a finite number, not " + Quoted(field.text));
  return value;
}

// The charge of the record from its fields, or nothing when its strength is 0.
std::optional<ChargeRecord> Charge(int64_t line, const Field* xyz[3], const Field& q,
                                   const ChargeFileSettings& settings, const std::string names[4]) {
  ChargeRecord r;
  r.line = line;
  r.column = xyz[0]->column;
  double c[3];
  for (int k = 0; k < 3; ++k) {
    // The rule is checked on the scaled value, the one the scene will hold: 12.5 at a scale of
    // 1e-10 is checked as 1.25e-9.
    c[k] = Number(line, *xyz[k], names[k]) * settings.scale;
    if (auto problem = CoordinateProblem(c[k]))
      Refuse(line, *xyz[k], names[k] + " times the scale " + *problem);
  }
  const double strength = Number(line, q, names[3]) * settings.qScale;
  // This comes after the coordinates, so a record of zero charge with a bad coordinate is still
  // refused. The scaled strength is tested, so a product that underflows to 0 is left out as well.
  if (strength == 0) return std::nullopt;
  if (auto problem = StrengthProblem(strength))
    Refuse(line, q, names[3] + " times q_scale " + *problem);
  r.charge.Position = {c[0], c[1], c[2]};
  r.charge.Charge = strength;
  r.charge.Colour = settings.colour;
  return r;
}

void Append(std::vector<ChargeRecord>& records, ChargeRecord record, size_t most,
            const Field& field) {
  // Records of zero charge never get here and do not count towards the limit. The limit tested is
  // the caller's, while the message names the one for a whole scene.
  if (records.size() >= most)
    Refuse(record.line, field,
           "one charge too many: a scene holds at most " + std::to_string(kMaxSceneCharges) +
               " charges");
  records.push_back(record);
}

// PQR: fields 6 to 9 (x, y, z, charge) and 10 (radius), one later with a chain id.
void ReadPqr(std::string_view text, const ChargeFileSettings& settings, size_t most,
             std::vector<ChargeRecord>& records) {
  ForEachLine(text, [&](int64_t line, std::string_view content) {
    const std::vector<Field> words = Words(content);
    if (words.empty() || (words[0].text != "ATOM" && words[0].text != "HETATM")) return;
    const std::string record = std::string(words[0].text) + " record";
    if (words.size() != 10 && words.size() != 11)
      Refuse(line, words[0],
             record + " has " + std::to_string(words.size()) +
                 " fields; want 10 or 11: record name, serial, atom name, residue name, "
                 "[chain id], residue number, x, y, z, charge, radius");
    // Indices are 0-based and messages 1-based: with ten fields x is index 5, shown as field 6,
    // and the radius index 9. A chain id moves them all up by one.
    const size_t x = words.size() == 11 ? 6 : 5;
    auto name = [&](const char* what, size_t k) {
      return record + ": " + what + " (field " + std::to_string(k + 1) + ")";
    };
    const std::string names[4] = {name("x", x), name("y", x + 1), name("z", x + 2),
                                  name("charge", x + 3)};
    // The radius is checked but not stored; a malformed one still refuses the file.
    const double radius = Number(line, words[x + 4], name("radius", x + 4));
    if (radius < 0) Refuse(line, words[x + 4], name("radius", x + 4) + " must not be below 0");
    const Field* xyz[3] = {&words[x], &words[x + 1], &words[x + 2]};
    if (auto r = Charge(line, xyz, words[x + 3], settings, names))
      Append(records, *r, most, words[0]);
  });
}

// CSV: the header's columns x, y, z and q, then the rows.
void ReadCsv(std::string_view text, const ChargeFileSettings& settings, size_t most,
             std::vector<ChargeRecord>& records) {
  static const char* const kColumns[4] = {"x", "y", "z", "q"};
  // These outlive the single line: the header fills them and each later row reads them. column[c]
  // is the cell index of the c-th name, so a header q,x,y,z gives 1, 2, 3, 0.
  size_t column[4] = {};
  size_t width = 0;
  bool header = false;
  ForEachLine(text, [&](int64_t line, std::string_view content) {
    // Blank lines before the header are skipped too, so the header is the first line with any
    // text. A line of bare commas is not blank.
    if (Trimmed(content).empty()) return;
    const std::vector<Field> cells = Cells(content);
    if (!header) {
      header = true;
      width = cells.size();
      bool seen[4] = {};
      for (size_t k = 0; k < cells.size(); ++k)
        for (int c = 0; c < 4; ++c) {
          // Names must match exactly, lower case included. Other columns are passed over, but
          // still count towards the width.
          if (cells[k].text != kColumns[c]) continue;
          if (seen[c])
            Refuse(line, cells[k],
                   "the header names column " + std::string(kColumns[c]) + " twice");
          seen[c] = true;
          column[c] = k;
        }
      for (int c = 0; c < 4; ++c)
        if (!seen[c])
          Refuse(line, cells[0],
                 "the header has no column " + std::string(kColumns[c]) +
                     "; a charge file in CSV names x, y, z and q in its first line");
      return;
    }
    // Equal widths keep the column indices from the header within the row, so this test must come
    // before the cells are picked.
    if (cells.size() != width)
      Refuse(line, cells.back(),
             "the row has " + std::to_string(cells.size()) + " fields; the header has " +
                 std::to_string(width));
    std::string names[4];
    for (int c = 0; c < 4; ++c)
      names[c] = std::string(kColumns[c]) + " (field " + std::to_string(column[c] + 1) + ")";
    const Field* xyz[3] = {&cells[column[0]], &cells[column[1]], &cells[column[2]]};
    if (auto r = Charge(line, xyz, cells[column[3]], settings, names))
      Append(records, *r, most, cells[0]);
  });
  // Reached when no line had any text; a header without rows is accepted and gives no charges.
  if (!header) throw Bad{{1, 1, "the file is empty; a charge file in CSV starts with a header"}};
}

}  // namespace

double DefaultChargeScale(ChargeFormat format) {
  switch (format) {
    case ChargeFormat::Pqr: return 1e-10;
    case ChargeFormat::Csv: break;
  }
  return 1;
}

// The scale is used as given and DefaultChargeScale is not consulted here. Since the settings
// start with the scale of PQR, a caller reading CSV has to set its own.
ChargeFileResult ParseChargeText(std::string_view text, const ChargeFileSettings& settings,
                                 size_t most) {
  std::vector<ChargeRecord> records;
  try {
    switch (settings.format) {
      case ChargeFormat::Pqr: ReadPqr(text, settings, most, records); break;
      case ChargeFormat::Csv: ReadCsv(text, settings, most, records); break;
    }
  } catch (const Bad& bad) {
    // The charges read before the bad line are dropped, so the result is either the complete list
    // or the first problem met.
    return bad.problem;
  }
  return records;
}
