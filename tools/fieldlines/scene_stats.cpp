// The two forms of the report of a scene file: a table for people and JSON for scripts.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/fieldlines/trace_stats.h"

namespace {

// With no precision given, std::to_chars writes the fewest digits that read back as the same
// double: 0.1 stays 0.1 and 2.0 becomes 2. It adds no terminating null, so the string is built
// from the two pointers. The longest double takes 24 characters, which is why 32 are enough and ec
// is not looked at.
std::string Shortest(double v) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  return std::string(text, end);
}

// JSON has no form for infinity or NaN, so an infinite bound, for one, is written as null.
std::string JsonNumber(double v) { return std::isfinite(v) ? Shortest(v) : "null"; }

// The loop variable is unsigned because a signed char from 0x80 up, as in a UTF-8 name, would be
// negative and pass the test for control characters. Such bytes are copied unchanged.
std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char ch : s) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += char(ch);
    } else if (ch < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", ch);
      out += esc;
    } else {
      out += char(ch);
    }
  }
  return out + "\"";
}

std::string Settings(const TraceStats& r) {
  std::string s = "step " + Shortest(r.field.step) + " m, power " + Shortest(r.field.power) + ", " +
                  std::string(IntegratorName(r.field.integrator)) + ", " +
                  std::string(SeedingName(r.field.seeding)) + " seeding";
  if (r.field.seeding == Seeding::Flux)
    s += " (" + std::to_string(r.field.lines) + " lines a unit charge)";
  // A bound that is not finite is left out of the text, where the JSON form writes null.
  if (std::isfinite(r.field.bound)) s += ", bound " + Shortest(r.field.bound) + " m";
  return s;
}

}  // namespace

// r.field.bound is a distance in metres, while r.bound is a count of lines. AnalyseTrace counts
// each line under one of the four ends, so the four counts add up to lineCount.
std::string FormatSceneStatsText(const TraceStats& r) {
  std::string out = r.name + " (" + r.file + "): " + std::to_string(r.charges.size()) +
                    " charges; " + Settings(r) + "; " + std::to_string(r.lineCount) + " lines, " +
                    std::to_string(r.points) + " points; " + std::to_string(r.reachedCharge) +
                    " reached a charge, " + std::to_string(r.bound) + " went out of bound, " +
                    std::to_string(r.zeroField) + " met a zero field, " +
                    std::to_string(r.stepLimit) + " ran to the step limit";
  // AnalyseTrace measures drift only for two opposite charges at power exactly 2; otherwise
  // worstDrift is not a number. The line number counts from 0, unlike the charges in the table,
  // which count from 1.
  if (r.driftMeasured) {
    char drift[32];
    std::snprintf(drift, sizeof drift, "%.3e", r.worstDrift);
    out +=
        "; worst drift " + std::string(drift) + " (line " + std::to_string(r.worstDriftLine) + ")";
  }
  out += "\n\n";
  char row[160];
  std::snprintf(row, sizeof row, "%6s %10s %6s  %-28s %6s %6s %6s\n", "charge", "q", "lines",
                "ended at charge: lines", "bound", "zero", "limit");
  out += row;
  // With 3 charges and sphere seeding the loop runs four times, and k = 3 takes sphereSeeds
  // instead of reading past the end of r.charges.
  const bool sphere = r.field.seeding == Seeding::Sphere;
  for (size_t k = 0; k < r.charges.size() + (sphere ? 1 : 0); ++k) {
    // Sphere seeding adds a last row for the sphere's seeds, whose lines no charge starts.
    const bool seeds = k == r.charges.size();
    const ChargeStats& s = seeds ? r.sphereSeeds : r.charges[k];
    std::string ended;
    // endedAt holds pairs of charge index and count, sorted by index, with no entry for a charge
    // that was not reached. The pairs (1, 12) and (3, 4) print as 2: 12, 4: 4.
    for (const auto& [j, count] : s.endedAt) {
      if (!ended.empty()) ended += ", ";
      ended += std::to_string(j + 1);
      ended += ": ";
      ended += std::to_string(count);
    }
    if (ended.empty()) ended.push_back('-');
    const std::string label = seeds ? "sphere" : std::to_string(k + 1);
    // Room for the list of charges reached, however long, besides the other columns.
    std::vector<char> line(sizeof row + ended.size());
    std::snprintf(line.data(), line.size(), "%6s %10s %6lld  %-28s %6lld %6lld %6lld\n",
                  label.c_str(), seeds ? "-" : Shortest(s.q).c_str(), (long long)s.lines,
                  ended.c_str(), (long long)s.bound, (long long)s.zeroField,
                  (long long)s.stepLimit);
    out += line.data();
  }
  return out;
}

std::string FormatSceneStatsJson(const TraceStats& r) {
  std::string out =
      "{\n  \"scene\": " + JsonString(r.name) + ",\n  \"file\": " + JsonString(r.file) + ",\n";
  out += "  \"step\": " + JsonNumber(r.field.step) +
         ",\n  \"power\": " + JsonNumber(r.field.power) + ",\n  \"integrator\": \"" +
         std::string(IntegratorName(r.field.integrator)) + "\",\n  \"seeding\": \"" +
         std::string(SeedingName(r.field.seeding)) +
         "\",\n  \"lines_per_unit_charge\": " + std::to_string(r.field.lines) +
         ",\n  \"bound\": " + JsonNumber(r.field.bound) + ",\n";
  // Both drift fields are null when no drift was measured, so a script finds the same keys for
  // every scene.
  out +=
      "  \"summary\": {\"lines\": " + std::to_string(r.lineCount) +
      ", \"points\": " + std::to_string(r.points) +
      ", \"reached_charge\": " + std::to_string(r.reachedCharge) +
      ", \"bound\": " + std::to_string(r.bound) +
      ", \"zero_field\": " + std::to_string(r.zeroField) +
      ", \"step_limit\": " + std::to_string(r.stepLimit) +
      ", \"worst_drift\": " + (r.driftMeasured ? JsonNumber(r.worstDrift) : "null") +
      ", \"worst_drift_line\": " + (r.driftMeasured ? std::to_string(r.worstDriftLine) : "null") +
      "},\n";
  out += "  \"charges\": [\n";
  const bool sphere = r.field.seeding == Seeding::Sphere;
  for (size_t k = 0; k < r.charges.size() + (sphere ? 1 : 0); ++k) {
    // Sphere seeding adds a last row for the sphere's seeds, whose lines no charge starts.
    const bool seeds = k == r.charges.size();
    const ChargeStats& s = seeds ? r.sphereSeeds : r.charges[k];
    // Unlike the table, this list has a number for every charge, zeros included, so its position
    // gives the charge. With 4 charges, the pairs (1, 12) and (3, 4) give 0, 12, 0, 4.
    std::string ended;
    for (size_t j = 0; j < r.charges.size(); ++j) {
      if (j > 0) ended += ", ";
      ended += std::to_string(s.EndedAt(j));
    }
    out += "    {\"charge\": " + std::to_string(k + 1) + ", \"q\": " + JsonNumber(s.q) +
           ", \"at\": [" + JsonNumber(s.at.x) + ", " + JsonNumber(s.at.y) + ", " +
           JsonNumber(s.at.z) + "], \"lines\": " + std::to_string(s.lines) +
           ", \"ended_at_charge\": [" + ended + "], \"bound\": " + std::to_string(s.bound) +
           ", \"zero_field\": " + std::to_string(s.zeroField) +
           ", \"step_limit\": " + std::to_string(s.stepLimit) + "}";
    out += k + 1 < r.charges.size() ? ",\n" : "\n";
  }
  out += "  ]\n}\n";
  return out;
}
