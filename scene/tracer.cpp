#include "scene/tracer.h"

#include <cmath>
#include <new>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/message_box.h"

size_t GrownRoom(size_t room) {
  if (room == 0) return kTraceFirstRoom;
  return size_t(std::nearbyint(double(room) * 1.5));
}

namespace {

// Grows Points to the next room, keeping its elements and zero-filling the new ones.
void Grow(PointArray& Points, size_t& room) {
  const size_t next = GrownRoom(room);
  Points.reserve(next);
  Points.resize(next);
  room = next;
}

}  // namespace

void TraceFieldLine(PointArray& Points, const ChargeArray& Charges, double power,
                    double startX, double startY, double startZ, RGBQUAD colour, double step) {
  const double p = power;
  const double s = step;
  // New points go after the last element; an unallocated Points has neither points nor room.
  size_t count = Points.size();
  size_t room = Points.size();

  try {
    if (Charges.empty())
      RaiseError(kErrChargesUnallocated, "TraceFieldLine", kMsgChargesUnallocated);

    // Work on copies of the charges, taken once.
    const size_t n = Charges.size();
    std::vector<Vector3> at(n);
    std::vector<double> q(n);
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
      // The field at the position; a charge nearer than one step ends the line after
      // this step and is left out of the sum.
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

      if (count == room) Grow(Points, room);
      TracePoint& pt = Points[count];
      pt.Position = {x, y, z};
      pt.Colour = colour;
      ++count;

      ++steps;
      if (stop) break;
      if (!(steps <= kTraceStepLimit)) break;
    }

    // Trim the spare room; an empty result leaves Points unallocated.
    if (count > 0) {
      Points.resize(count);
      Points.shrink_to_fit();
    } else {
      PointArray().swap(Points);
    }
  } catch (const RuntimeError& e) {
    MsgBox(e.Message);
  } catch (const std::bad_alloc&) {
    MsgBox("Out of memory");
  }
}
