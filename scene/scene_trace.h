#pragma once
// The cloud of a scene file: one white marker per charge in file order, then for each
// seeding charge in file order its lines one after another, each in the colour of the
// charge it starts from (or coloured by the field's strength). Lines are traced in
// parallel; the points are the same bytes whatever the number of threads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/records.h"
#include "scene/line_end.h"
#include "scene/scene_file.h"

struct TracedLine {
  size_t first = 0;           // index of its first point in Trace::points
  size_t count = 0;           // points it appended
  int32_t startCharge = 0;    // the seeding charge, index into Scene::charges; -1: a sphere seed
  bool againstField = false;  // sphere seeding: the half traced against the field
  Vector3 seed;               // the seed point
  LineEnd end = LineEnd::StepLimit;
  int32_t endCharge = -1;  // index of the charge that ended it when end is Charge
};

struct Trace {
  PointArray points;             // markers first, then the lines in order
  std::vector<int32_t> lineOf;   // per point: index into lines, -1 for a marker
  std::vector<double> strength;  // per point: the field's magnitude there, 0 at a marker
  std::vector<TracedLine> lines;
};

// The charges that seed lines: those of the sign the tracer walks away from (positive
// ones, or negative ones when the charges sum below zero).
std::vector<int32_t> SeedingCharges(const ChargeArray& charges);

// The number of lines SeedsAround gives for a charge: 90 for rings, 0 for sphere seeding
// (whose seeds belong to no charge), else max(1, nearbyint(lines x |q| / chargeUnit)).
int64_t SeedCount(const FieldCharge& charge, const FieldSettings& field);

// The lines TraceScene traces: those of every seeding charge, or two for each sphere seed.
int64_t SceneLineCount(const Scene& setup);

// Sphere seeding: field.lines seeds on the Fibonacci lattice of the sphere of SphereRadius
// about the charges' centre (their mean position), in tracing order. Each is traced along
// the field and then against it; each half takes the colour of the charge it ends at, or
// kSphereLineColour when it ends elsewhere.
std::vector<Vector3> SphereSeeds(const Scene& setup, double pi);
// field.radius, or by default 1.2 times the charges' extent (the greatest distance of a
// charge from their centre), at least that extent plus 10 steps.
double SphereRadius(const Scene& setup);
inline constexpr RGBQUAD kSphereLineColour{160, 160, 160, 0};  // grey

// The seeds around one seeding charge, in tracing order. Rings: the three rings of 30 at
// step x 1.0001 whatever the strength. Flux: round(lines x |q|) (at least one) spread
// evenly over the sphere of radius step x 1.0001 about the charge.
std::vector<Vector3> SeedsAround(const FieldCharge& charge, const FieldSettings& field, double pi);

// The bound the tracers end lines at: the scene's own, or, for flux and plane seeding with
// no bound and charges of one sign only (whose lines would all run to the point limit), the
// distance from the origin to the charges' centre plus kDefaultBoundExtents times their
// extent (the greatest distance of a charge from the centre), at least kDefaultBoundSteps
// steps. Infinity: no bound.
inline constexpr double kDefaultBoundExtents = 4;
inline constexpr double kDefaultBoundSteps = 100;
double LineBound(const Scene& setup);

// Progress and cancellation of a trace, shared with the threads that do it.
struct TraceControl {
  std::atomic<bool> cancel{false};  // set to stop; the trace then returns false
  std::atomic<size_t> linesDone{0};
  std::atomic<size_t> linesTotal{0};  // set by TraceScene before the first line
};

// Traces the scene on threads (0: every core); the test curve is placed, not traced.
// Returns false, with out unchanged, when control->cancel was set before the trace
// finished. Memory running out is thrown (std::bad_alloc) after every thread has stopped,
// with out unchanged.
bool TraceScene(const Scene& setup, int threads, Trace& out, TraceControl* control = nullptr);

// One of parts shares of TraceScene's trace, to be joined in order with the others: share
// part (0 to parts - 1) holds lines parts x L / parts to (part + 1) x L / parts - 1 of the L
// lines, and share 0 the markers before them. Their points joined are TraceScene's points,
// and each share's records count from its own first point. A scene coloured by strength
// takes its colours from every line at once, and the test curve is no lines: share 0 holds
// either whole, the other shares are empty.
bool TraceScenePart(const Scene& setup, size_t part, size_t parts, int threads, Trace& out);
// Joins the next share of TraceScenePart's shares to those before in whole: its points,
// strengths and lines after theirs, its records counted from whole's first point.
void AppendTraceShare(Trace& whole, const Trace& share);

// A line as TraceLines hands it on, with its points and their strengths; line.first is 0,
// since where the line goes is the taker's to say.
using LineTaker =
    std::function<void(size_t index, const TracedLine& line, std::span<const TracePoint> points,
                       std::span<const double> strength)>;

// Traces the lines of setup as TraceScene does and keeps none of them: each line, once
// traced, is handed to take on the thread that traced it, lines in no set order (index is
// the line's place in Trace::lines) and several at once. The points and colours are those
// of TraceScene's lines; colouring by strength and the markers are the taker's. setup is
// no test curve. Returns false when control->cancel was set; a failure (also one that
// take throws) is thrown once every thread has stopped.
bool TraceLines(const Scene& setup, int threads, const LineTaker& take,
                TraceControl* control = nullptr);

// The field of the charges at p: the sum over k of q_k (p - at_k) / |p - at_k|^(power+1),
// in the tracers' arithmetic. Allocates nothing for up to 8 charges.
Vector3 FieldAt(const ChargeArray& charges, double power, const Vector3& p);

// Colours every line point by log strength between robust percentiles of the scene, on a
// perceptual colour map; markers stay white. Runs on threads (0: every core); the colours
// do not depend on their number.
void ColourByStrength(Trace& scene, int threads = 0);

// The ends of the map ColourByStrength spreads over the scene: ln |E| at the 2nd and the
// 98th percentile of the line points' finite strengths (both 0 without any).
void StrengthRange(const Trace& scene, double& low, double& high);

// The colour of the map at t from 0 (weakest) to 1 (strongest); t outside is clamped.
RGBQUAD StrengthColour(double t);
