#pragma once
// `fieldlines stats`: how a trace's lines end, and how far they can be trusted. The field
// of point charges is known exactly, so every error measured here is the tracer's own.
//
// The figures come from the one trace the other verbs make too: how each line ended, where
// it went, per charge how many lines started and ended there, and the drift of a charge
// pair's invariant along the lines. The lines' table of a program's scene adds the distance
// of every line from the line traced from the same seed with half the step: that finer line
// is not in the trace (no line of it can stand in for it), so it alone is traced again, on
// an array of its own; the trace is never touched.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/records.h"
#include "program_table/program_table.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

struct LineStats {
  int ring = 0;       // rings seeding: 0 to 2, in tracing order; else 0
  int seed = 0;       // within the ring (0 to 29), or within the seeding charge's lines
  Vector3 start;      // the seed point, metres
  size_t points = 0;  // points the line appended
  LineEnd end = LineEnd::StepLimit;
  int endCharge = -1;           // index into the charges when end is Charge
  double length = 0;            // metres along the line, from the seed to its last point
  double closestNegative = 0;   // metres from the nearest negative charge; NaN if none
  double drift = 0;             // dipole invariant drift; NaN when not measured
  double halfStepDistance = 0;  // metres, largest distance to the half-step line
  double halfStepSteps = 0;     // the same as a multiple of the step
};

// Per charge of the scene, numbered from 1 in file order in the reports.
struct ChargeStats {
  Vector3 at;
  double q = 0;
  int64_t lines = 0;  // lines that started at this charge
  // The charges that lines from here ended at (index into the scene's charges), with the
  // number of lines that ended there, by index; only charges reached are listed, so that a
  // scene of many charges keeps no table of every pair.
  std::vector<std::pair<int32_t, int64_t>> endedAt;
  int64_t bound = 0, zeroField = 0, stepLimit = 0;

  // The lines from here that ended at charge k.
  int64_t EndedAt(size_t k) const;
  void CountEndAt(int32_t k);
};

// The statistics of one trace of a scene.
struct TraceStats {
  std::string name;  // the scene's; a program's scene is named after the program
  std::string file;  // the scene file; empty for a program's scene
  FieldSettings field;
  bool hasLines = false;  // false for the test curve

  int64_t lineCount = 0;
  int64_t points = 0;      // markers included
  int64_t linePoints = 0;  // the lines' points alone
  int64_t reachedCharge = 0;
  int reachedNegative = 0;  // lines that ended at a negative charge
  int reachedOther = 0;     // lines that ended at any other charge
  int64_t bound = 0, zeroField = 0, stepLimit = 0;
  std::vector<ChargeStats> charges;
  ChargeStats sphereSeeds;  // sphere seeding: the lines of its seeds, which no charge starts

  // Only where the scene is a pair +q, -q at power exactly 2: the largest change of
  // cos theta+ - cos theta- along a line, and its line.
  bool driftMeasured = false;
  double worstDrift = 0;  // NaN when not measured
  int64_t worstDriftLine = -1;

  // The lines' table, where it was asked for (AnalyseTrace's lineTable).
  std::vector<LineStats> lines;
  double worstHalfStepDistance = 0;
  double worstHalfStepSteps = 0;
  int worstHalfStepLine = -1;
};

// The statistics of trace, which TraceScene made of scene; file names the scene file. With
// lineTable, every line is measured too (TraceStats::lines), the half-step line with the
// viewers' step rule.
TraceStats AnalyseTrace(const Scene& scene, const std::string& file, const Trace& trace,
                        bool lineTable);

// The program's scene built with step and power, traced once and analysed with the lines'
// table: what `fieldlines stats --program` reports.
TraceStats AnalyseProgram(const ProgramVariant& program, double step, double power);

// The report of a program's scene: a readable table with the summary first, and the same
// figures as JSON.
std::string FormatProgramStatsText(const TraceStats& stats);
std::string FormatProgramStatsJson(const TraceStats& stats);

// The report of a scene file: the summary and a row per charge, and the same as JSON.
std::string FormatSceneStatsText(const TraceStats& r);
std::string FormatSceneStatsJson(const TraceStats& r);

// The line through seed on its own array: TraceFieldLine from an empty Points.
PointArray TraceLine(const ChargeArray& charges, double power, double step, const Vector3& seed,
                     RGBQUAD colour = kRed);

// How a line traced from seed with this step ended, judged with the tracer's own
// arithmetic: a charge nearer than step to the position the last step was taken from
// ended it; else a full line reached the step limit; else the field vanished at its last
// point. endCharge receives the nearest such charge, or -1.
LineEnd LineEndOf(const ChargeArray& charges, double step, const Vector3& seed,
                  std::span<const TracePoint> line, int& endCharge);

// Length of the polyline seed, line[0], line[1], ... in metres.
double LineLength(const Vector3& seed, const PointArray& line);

// Smallest distance from a point of the line to at; NaN for an empty line.
double ClosestApproach(const PointArray& line, const Vector3& at);

// cos(theta+) - cos(theta-), the angles at each charge between the axis from plus to
// minus and the direction to p. It is constant along every field line of a charge pair
// +q, -q whose field falls off with the square of the distance.
double DipoleInvariant(const Vector3& p, const Vector3& plus, const Vector3& minus);

// Largest |invariant(point) - invariant(seed)| over the points of the line, leaving out
// points nearer than 2 x step to either charge (where the angles turn fastest). 0 when no
// point is left.
double DipoleDrift(const PointArray& line, const Vector3& seed, const Vector3& plus,
                   const Vector3& minus, double step);

// Largest distance from a point of the line to the line traced from the same seed with
// half the step (continued past the step limit until it is as long). Metres.
double HalfStepDistance(const ChargeArray& charges, double power, double step, const Vector3& seed,
                        const PointArray& line);

// Everything about one line. Drift is measured when measureDrift is set, with charges 0
// and 1 as the pair (the positive one first), else it is NaN.
LineStats AnalyseLine(const ChargeArray& charges, double power, double step, const Vector3& seed,
                      bool measureDrift);
