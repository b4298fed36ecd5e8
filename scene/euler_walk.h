#pragma once
// The viewers' step rule, shared by their tracer and by the tracer of scene files: from the
// seed, steps of length s along the field, each point appended to Points. A watch sees what
// the walk meets and may end it at a bound; the viewers' tracer watches nothing, and its
// walk is this same arithmetic with every observation compiled away.
//
// A Watch has:
//   void Near(size_t k, double r)     charge k lies nearer than s to the position (r)
//   void Field(double sq, bool stop)  the squared field at the position a step leaves from;
//                                     stop when a charge was left out of it
//   bool Beyond(const Vector3& p)     the point just appended ends the line at the bound
//   void End(LineEnd end)             how the walk ended
//   int StepLimit() const             the steps after which the walk ends

#include <cmath>
#include <cstddef>

#include "base/error.h"
#include "base/records.h"
#include "scene/field_sum.h"
#include "scene/line_end.h"
#include "scene/tracer.h"

// The watch of the viewers' tracer: it sees nothing and never ends a line.
struct NoWatch {
  void Near(size_t, double) {}
  void Field(double, bool) {}
  bool Beyond(const Vector3&) { return false; }
  void End(LineEnd) {}
  static constexpr int StepLimit() { return kTraceStepLimit; }
};

// Enlarges a full Points to GrownRoom of its room, keeping its elements. If the new
// storage cannot be had, Points stays as it was.
inline void GrowTracedPoints(PointArray& Points) { Points.reserve(GrownRoom(Points.capacity())); }

// Steps 3 to 12 of a trace from (x, y, z), each step along sum(x, y, z, stop): the field
// at the position, with stop set when a charge lies nearer than s (each such charge told to
// watch.Near and left out of the field). Appends the points to Points, growing it by
// GrownRoom whenever it is full. Whatever room is left over stays in place. An error
// leaves Points holding every point appended so far.
template <typename Watch, typename Sum>
void EulerSteps(PointArray& Points, double x, double y, double z, RGBQUAD colour, double s,
                Watch& watch, Sum&& sum) {
  int steps = 0;
  bool stop = false;
  for (;;) {
    // The field at the position; a charge nearer than one step ends the line after this
    // step and is left out of the sum.
    const Vector3 f = sum(x, y, z, stop);
    const double sq = FieldSquare(f);
    watch.Field(sq, stop);
    if (sq == 0) {  // no direction to go in
      watch.End(LineEnd::ZeroField);
      break;
    }

    // One step of length s along the field.
    const double k = s / std::sqrt(sq);
    x = x + f.x * k;
    y = y + f.y * k;
    z = z + f.z * k;

    // A full Points grows first; if that fails, it keeps what it holds.
    if (Points.size() == Points.capacity()) GrowTracedPoints(Points);
    Points.push_back({{x, y, z}, colour});

    ++steps;
    if (stop) {
      watch.End(LineEnd::Charge);
      break;
    }
    if (watch.Beyond(Points.back().Position)) {
      watch.End(LineEnd::Bound);
      break;
    }
    if (!(steps <= watch.StepLimit())) {
      watch.End(LineEnd::StepLimit);
      break;
    }
  }
}

// The viewers' walk: the steps on SumField, over copies of the charges signed as the lines
// are followed.
template <typename Watch>
void EulerWalk(PointArray& Points, const ChargeArray& Charges, double p, double startX,
               double startY, double startZ, RGBQUAD colour, double s, Watch& watch) {
  if (Charges.empty()) RaiseError(kErrChargesUnallocated, "TraceFieldLine", kMsgChargesUnallocated);

  // Work on copies of the charges, taken once; more than 4 take one allocation per call.
  ChargeCopies<4> copies(Charges);
  const size_t n = copies.n;
  const Vector3* at = copies.at;
  double* q = copies.q;
  // Follow lines from positive charges towards negative ones.
  if (TracesFromNegative(Charges))
    for (size_t k = 0; k < n; ++k) q[k] = -q[k];

  EulerSteps(Points, startX, startY, startZ, colour, s, watch,
             [&](double x, double y, double z, bool& stop) {
               return SumField(at, q, n, p, x, y, z, s, [&](size_t k, double r) {
                 stop = true;
                 watch.Near(k, r);
               });
             });
}
