#include "scene/tracer.h"

#include <cmath>
#include <new>
#include <vector>

#include "base/error.h"
#include "base/message_box.h"

size_t GrownRoom(size_t room) {
  if (room == 0) return kTraceFirstRoom;
  return size_t(std::nearbyint(double(room) * 1.5));
}

namespace {

// Copies of this many charges live on the stack; more take one allocation per call.
constexpr size_t kInlineCharges = 4;

// The tracer's own handler: the error is shown and the caller goes on.
template <typename Body>
void WithTracerHandler(Body body) {
  try {
    body();
  } catch (const RuntimeError& e) {
    MsgBox(e.Message);
  } catch (const std::bad_alloc&) {
    MsgBox("Out of memory");
  }
}

// Enlarges a full Points to GrownRoom of its room, keeping its elements. If the new
// storage cannot be had, Points stays as it was.
void Grow(PointArray& Points) { Points.reserve(GrownRoom(Points.capacity())); }

// Cuts the spare room off Points; an empty Points becomes unallocated. Making the exact
// copy is the one step that can fail, and then Points stays as it was.
void Trim(PointArray& Points) {
  if (Points.empty()) {
    PointArray().swap(Points);
    return;
  }
  if (Points.capacity() == Points.size()) return;
  PointArray(Points.begin(), Points.end()).swap(Points);
}

// Steps 3 to 12 of a trace: walks the line and appends its points to Points, growing it
// by GrownRoom whenever it is full. Whatever room is left over stays in place. An error
// leaves Points holding every point appended so far.
void Walk(PointArray& Points, const ChargeArray& Charges, double p, double startX, double startY,
          double startZ, RGBQUAD colour, double s) {
  if (Charges.empty()) RaiseError(kErrChargesUnallocated, "TraceFieldLine", kMsgChargesUnallocated);

  // Work on copies of the charges, taken once.
  const size_t n = Charges.size();
  Vector3 at_inline[kInlineCharges];
  double q_inline[kInlineCharges];
  std::vector<Vector3> at_heap;
  std::vector<double> q_heap;
  Vector3* at = at_inline;
  double* q = q_inline;
  if (n > kInlineCharges) {
    at_heap.resize(n);
    q_heap.resize(n);
    at = at_heap.data();
    q = q_heap.data();
  }
  double total = 0;
  for (size_t k = 0; k < n; ++k) {
    at[k] = Charges[k].Position;
    q[k] = Charges[k].Charge;
    total = total + q[k];
  }
  // Follow lines from positive charges towards negative ones.
  if (total < 0)
    for (size_t k = 0; k < n; ++k) q[k] = -q[k];

  double x = startX, y = startY, z = startZ;
  int steps = 0;
  bool stop = false;
  for (;;) {
    // The field at the position; a charge nearer than one step ends the line after this
    // step and is left out of the sum.
    double fx = 0, fy = 0, fz = 0;
    for (size_t k = 0; k < n; ++k) {
      const double dx = x - at[k].x;
      const double dy = y - at[k].y;
      const double dz = z - at[k].z;
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (r < s) {
        stop = true;
        continue;
      }
      const double f = q[k] / std::pow(r, p + 1);
      fx = fx + dx * f;
      fy = fy + dy * f;
      fz = fz + dz * f;
    }
    const double sq = fx * fx + fy * fy + fz * fz;
    if (sq == 0) break;  // no direction to go in

    // One step of length s along the field.
    const double k = s / std::sqrt(sq);
    x = x + fx * k;
    y = y + fy * k;
    z = z + fz * k;

    // A full Points grows first; if that fails, it keeps what it holds.
    if (Points.size() == Points.capacity()) Grow(Points);
    Points.push_back({{x, y, z}, colour});

    ++steps;
    if (stop) break;
    if (!(steps <= kTraceStepLimit)) break;
  }
}

}  // namespace

void TraceFieldLine(PointArray& Points, const ChargeArray& Charges, double power, double startX,
                    double startY, double startZ, RGBQUAD colour, double step) {
  WithTracerHandler([&] {
    Walk(Points, Charges, power, startX, startY, startZ, colour, step);
    Trim(Points);
  });
}

void TraceFieldLineKeepingRoom(PointArray& Points, const ChargeArray& Charges, double power,
                               double startX, double startY, double startZ, RGBQUAD colour,
                               double step) {
  WithTracerHandler([&] { Walk(Points, Charges, power, startX, startY, startZ, colour, step); });
}

void TrimTracedPoints(PointArray& Points) {
  WithTracerHandler([&] { Trim(Points); });
}
