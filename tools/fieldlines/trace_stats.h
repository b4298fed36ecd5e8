#pragma once
// `fieldlines stats`: how far the traced lines can be trusted. The field of point charges
// is known exactly, so every error measured here is the tracer's own.
//
// Each line is traced again on its own, from the same seed with the same charges, power
// and step as in the scene (the tracer keeps nothing between calls, so these are exactly
// the scene's lines), and then once more with half the step on a separate array. The
// scene itself is never touched.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/records.h"
#include "program_table/program_table.h"
#include "scene/scene_trace.h"

struct LineStats {
  int ring = 0;       // 0 to 2, in tracing order
  int seed = 0;       // 0 to 29 within the ring
  Vector3 start;      // the seed point, metres
  size_t points = 0;  // points the line appended
  LineEnd end = LineEnd::StepLimit;
  int endCharge = -1;           // index into Charges when end is Charge
  double length = 0;            // metres along the line, from the seed to its last point
  double closestNegative = 0;   // metres from the nearest negative charge; NaN if none
  double drift = 0;             // dipole invariant drift; NaN when not measured
  double halfStepDistance = 0;  // metres, largest distance to the half-step line
  double halfStepSteps = 0;     // the same as a multiple of the step
};

struct SceneStats {
  std::string program;
  bool hasLines = false;  // false for the test curve
  double step = 0;        // metres
  double power = 0;
  bool driftMeasured = false;  // power exactly 2 with a charge pair +q, -q
  std::vector<LineStats> lines;

  // Summary over the lines.
  size_t totalPoints = 0;
  int reachedNegative = 0;  // lines that ended at a negative charge
  int reachedOther = 0;     // lines that ended at any other charge
  int zeroField = 0;
  int stepLimit = 0;
  double worstDrift = 0;  // NaN when not measured
  int worstDriftLine = -1;
  double worstHalfStepDistance = 0;
  double worstHalfStepSteps = 0;
  int worstHalfStepLine = -1;
};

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

// The program's scene built with step and power, every line analysed, and the summary.
SceneStats AnalyseScene(const ProgramVariant& program, double step, double power);

// A readable table with the summary first, and the same figures as JSON.
std::string FormatStatsText(const SceneStats& stats);
std::string FormatStatsJson(const SceneStats& stats);

// How many of the program's lines, built with step and power, ran to the step limit (0 for
// the test curve).
int CountStepLimitLines(const ProgramVariant& program, double step, double power);
