#include "scene/tracer.h"

#include <cmath>
#include <new>
#include <vector>

#include "base/error.h"
#include "base/message_box.h"
#include "scene/euler_walk.h"

bool TracesFromNegative(const ChargeArray& Charges) {
  double total = 0;
  for (const FieldCharge& c : Charges) total = total + c.Charge;
  return total < 0;
}

size_t GrownRoom(size_t room) {
  if (room == 0) return kTraceFirstRoom;
  return size_t(std::nearbyint(double(room) * 1.5));
}

namespace {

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

void Walk(PointArray& Points, const ChargeArray& Charges, double p, double startX, double startY,
          double startZ, RGBQUAD colour, double s) {
  NoWatch watch;
  EulerWalk(Points, Charges, p, startX, startY, startZ, colour, s, watch);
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
