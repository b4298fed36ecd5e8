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

// The points of the line being traced, kept from call to call so that tracing allocates
// nothing once it has held one full line.
PointArray& LineBuffer() {
  static PointArray line;
  return line;
}

// Appends the traced line to Points in one step: one allocation of exactly the final
// size, so that Points ends with no spare room and its old elements move only once. This
// is what growing by half again and trimming at the end leaves behind.
void AppendLine(PointArray& Points, const PointArray& line) {
  if (line.empty()) return;
  if (Points.empty()) {
    PointArray(line.begin(), line.end()).swap(Points);
    return;
  }
  PointArray joined;
  joined.reserve(Points.size() + line.size());
  joined.insert(joined.end(), Points.begin(), Points.end());
  joined.insert(joined.end(), line.begin(), line.end());
  Points.swap(joined);
}

}  // namespace

void TraceFieldLine(PointArray& Points, const ChargeArray& Charges, double power,
                    double startX, double startY, double startZ, RGBQUAD colour, double step) {
  const double p = power;
  const double s = step;
  // New points go after the last element.
  PointArray& line = LineBuffer();
  line.clear();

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

      line.push_back({{x, y, z}, colour});

      ++steps;
      if (stop) break;
      if (!(steps <= kTraceStepLimit)) break;
    }

    // An empty result leaves an unallocated Points unallocated.
    AppendLine(Points, line);
  } catch (const RuntimeError& e) {
    MsgBox(e.Message);
  } catch (const std::bad_alloc&) {
    MsgBox("Out of memory");
  }
}
