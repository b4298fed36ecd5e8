// The two forms of the report of a program's scene: a table for people and JSON for scripts.

#include <charconv>
#include <cmath>
#include <cstdio>

#include "tools/fieldlines/trace_stats.h"

namespace {

// Gives the shortest text that reads back as the same value: 0.05 is written as 0.05, not
// 0.050000000000000003. to_chars adds no terminating null, so its end pointer sets the length.
std::string Shortest(double v) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  return std::string(text, end);
}

// The format must take exactly one double. NaN, which stands for a figure that was not measured,
// becomes a dash in the table.
std::string Printf(const char* format, double v) {
  if (std::isnan(v)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// There is no full stop at the end: the text form adds one, the JSON form puts the words in its
// note as they are.
std::string NoLinesNote(const TraceStats& stats) {
  return stats.name + " shows a test curve and traces no field lines";
}

// endCharge is an index into the scene's charges, so "charge 1" is the second of them; the table
// of a scene file counts from 1 instead.
std::string EndText(const LineStats& line) {
  switch (line.end) {
    case LineEnd::Charge: return "charge " + std::to_string(line.endCharge);
    case LineEnd::ZeroField: return "zero field";
    case LineEnd::StepLimit: return "step limit";
    case LineEnd::Bound: return "bound";
  }
  return "";
}

// Names only the kind of end; the charge's index goes into end_charge.
const char* EndJson(LineEnd end) {
  switch (end) {
    case LineEnd::Charge: return "charge";
    case LineEnd::ZeroField: return "zero_field";
    case LineEnd::StepLimit: return "step_limit";
    case LineEnd::Bound: return "bound";
  }
  return "";
}

// A JSON number; a value that is not finite has no JSON form and is written as null.
std::string JsonNumber(double v) { return std::isfinite(v) ? Shortest(v) : "null"; }
// A negative index means that there is no such line or charge. 0 is a valid index and is written
// as a number.
std::string JsonLine(int64_t n) { return n < 0 ? "null" : std::to_string(n); }

}  // namespace

// Needs stats that AnalyseTrace made with lineTable set, as AnalyseProgram does, or the table has
// no rows. linePoints adds up the points of the lines, whereas points is the size of the whole
// trace.
std::string FormatProgramStatsText(const TraceStats& stats) {
  if (!stats.hasLines) return NoLinesNote(stats) + ".\n";

  std::string out = stats.name + ": step " + Shortest(stats.field.step) + " m, power " +
                    Shortest(stats.field.power) + "; " + std::to_string(stats.lines.size()) +
                    " lines, " + std::to_string(stats.linePoints) + " points; " +
                    std::to_string(stats.reachedNegative) + " reached the negative charge, " +
                    std::to_string(stats.reachedOther) + " another charge, " +
                    std::to_string(stats.zeroField) + " met a zero field, " +
                    std::to_string(stats.stepLimit) + " ran to the step limit; ";
  if (stats.driftMeasured)
    out += "worst drift " + Printf("%.3e", stats.worstDrift) + " (line " +
           std::to_string(stats.worstDriftLine) + "); ";
  else
    out += "drift not measured (the power is not exactly 2; see --power 2); ";
  // The second figure is the distance divided by the step: 0.002 m at a step of 0.01 m is 0.2
  // steps.
  out += "worst half-step distance " + Printf("%.3e", stats.worstHalfStepDistance) +
         " m = " + Printf("%.3g", stats.worstHalfStepSteps) + " steps (line " +
         std::to_string(stats.worstHalfStepLine) + ")\n\n";

  // The widths here and in the row format below must change together, or the headings no longer
  // stand over their columns.
  char row[256];
  std::snprintf(row, sizeof row, "%4s %4s %4s %6s  %-10s %12s %13s %10s %11s %8s\n", "line", "ring",
                "seed", "points", "end", "length_m", "closest_neg_m", "drift", "halfstep_m",
                "steps");
  out += row;
  // AnalyseTrace adds one entry per line in trace order, so n is the number by which the summary
  // names its worst lines.
  for (size_t n = 0; n < stats.lines.size(); ++n) {
    const LineStats& l = stats.lines[n];
    std::snprintf(row, sizeof row, "%4zu %4d %4d %6zu  %-10s %12s %13s %10s %11s %8s\n", n, l.ring,
                  l.seed, l.points, EndText(l).c_str(), Printf("%.6g", l.length).c_str(),
                  Printf("%.6g", l.closestNegative).c_str(), Printf("%.3e", l.drift).c_str(),
                  Printf("%.3e", l.halfStepDistance).c_str(),
                  Printf("%.3g", l.halfStepSteps).c_str());
    out += row;
  }
  return out;
}

// The object has two shapes, told apart by lines_traced. Without lines there is no step, power or
// summary, but "lines" is still there as an empty list, so a loop over it works in both.
std::string FormatProgramStatsJson(const TraceStats& stats) {
  std::string out = "{\n  \"program\": \"" + stats.name + "\",\n";
  if (!stats.hasLines) {
    out += "  \"lines_traced\": false,\n  \"note\": \"" + NoLinesNote(stats) +
           "\",\n  \"lines\": []\n}\n";
    return out;
  }
  out += "  \"lines_traced\": true,\n";
  out += "  \"step\": " + JsonNumber(stats.field.step) + ",\n";
  out += "  \"power\": " + JsonNumber(stats.field.power) + ",\n";
  out += "  \"drift_measured\": " + std::string(stats.driftMeasured ? "true" : "false") + ",\n";
  // A worst figure that is NaN and a line number of -1 both come out as null, so the keys stay the
  // same whatever was measured.
  out += "  \"summary\": {\"lines\": " + std::to_string(stats.lines.size()) +
         ", \"points\": " + std::to_string(stats.linePoints) +
         ", \"reached_negative_charge\": " + std::to_string(stats.reachedNegative) +
         ", \"reached_other_charge\": " + std::to_string(stats.reachedOther) +
         ", \"zero_field\": " + std::to_string(stats.zeroField) +
         ", \"step_limit\": " + std::to_string(stats.stepLimit) +
         ", \"worst_drift\": " + JsonNumber(stats.worstDrift) +
         ", \"worst_drift_line\": " + JsonLine(stats.worstDriftLine) +
         ", \"worst_half_step_distance_m\": " + JsonNumber(stats.worstHalfStepDistance) +
         ", \"worst_half_step_steps\": " + JsonNumber(stats.worstHalfStepSteps) +
         ", \"worst_half_step_line\": " + JsonLine(stats.worstHalfStepLine) + "},\n";
  out += "  \"lines\": [\n";
  for (size_t n = 0; n < stats.lines.size(); ++n) {
    const LineStats& l = stats.lines[n];
    out += "    {\"line\": " + std::to_string(n) + ", \"ring\": " + std::to_string(l.ring) +
           ", \"seed\": " + std::to_string(l.seed) + ", \"start\": [" + JsonNumber(l.start.x) +
           ", " + JsonNumber(l.start.y) + ", " + JsonNumber(l.start.z) +
           "], \"points\": " + std::to_string(l.points) + ", \"end\": \"" + EndJson(l.end) +
           "\", \"end_charge\": " + JsonLine(l.endCharge) +
           ", \"length_m\": " + JsonNumber(l.length) +
           ", \"closest_negative_m\": " + JsonNumber(l.closestNegative) +
           ", \"drift\": " + JsonNumber(l.drift) +
           ", \"half_step_distance_m\": " + JsonNumber(l.halfStepDistance) +
           ", \"half_step_steps\": " + JsonNumber(l.halfStepSteps) + "}";
    // JSON allows no comma after the last element.
    out += n + 1 < stats.lines.size() ? ",\n" : "\n";
  }
  out += "  ]\n}\n";
  return out;
}
