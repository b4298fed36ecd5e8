// Fuzzes TraceFieldLine: two or three charges anywhere with any strengths, any step and
// power, any seed, non-finite values included; now and then no charges at all (the error
// path), and a Points array that already holds elements. Up to three traces append to the
// same Points, as the layouts do.
//
// Checked per call: the trace ends, appends at most 4000 + 1 points, keeps the elements it
// found in order, gives every new point the colour it was given, and leaves Charges as it
// was. The sanitizers watch every access.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "scene/tracer.h"

namespace {

bool SameBytes(const TracePoint& a, const TracePoint& b) {
  return std::memcmp(&a, &b, sizeof(TracePoint)) == 0;
}

bool SameBytes(const FieldCharge& a, const FieldCharge& b) {
  return std::memcmp(&a.Position, &b.Position, sizeof(Vector3)) == 0 &&
         std::memcmp(&a.Charge, &b.Charge, sizeof(double)) == 0 && a.Colour == b.Colour;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::SilentMessageBoxHost boxes;
  ScopedMessageBoxHost scope(boxes);

  // The charges: none (rarely), two or three.
  ChargeArray charges;
  const uint8_t shape = in.ConsumeIntegral<uint8_t>();
  const int count = shape < 8 ? 0 : (shape & 1 ? 3 : 2);
  for (int k = 0; k < count; ++k) {
    FieldCharge c;
    c.Position = fuzz::ConsumeVector(in);
    c.Charge = fuzz::ConsumeDouble(in);
    c.Colour = fuzz::ConsumeColour(in);
    charges.push_back(c);
  }
  const ChargeArray charges_before = charges;

  // Points that already hold a few elements, or none.
  PointArray points(in.ConsumeIntegralInRange<size_t>(0, 3));
  for (TracePoint& p : points) {
    p.Position = fuzz::ConsumeVector(in);
    p.Colour = fuzz::ConsumeColour(in);
  }

  const int traces = in.ConsumeIntegralInRange<int>(1, 3);
  for (int t = 0; t < traces; ++t) {
    const double power = fuzz::ConsumeDouble(in);
    const double step = fuzz::ConsumeDouble(in);
    const Vector3 seed = fuzz::ConsumeVector(in);
    const RGBQUAD colour = fuzz::ConsumeColour(in);
    const PointArray before = points;
    const int boxes_before = boxes.shown;

    TraceFieldLine(points, charges, power, seed.x, seed.y, seed.z, colour, step);

    CHECK(points.size() >= before.size());
    CHECK(points.size() - before.size() <= size_t(kTraceStepLimit) + 1);
    for (size_t i = 0; i < before.size(); ++i) CHECK(SameBytes(points[i], before[i]));
    for (size_t i = before.size(); i < points.size(); ++i) CHECK(points[i].Colour == colour);
    if (charges.empty()) {
      // One message box per call, and Points as it stood.
      CHECK(boxes.shown == boxes_before + 1);
      CHECK(points.size() == before.size());
    } else {
      CHECK(boxes.shown == boxes_before);
    }
  }

  CHECK(charges.size() == charges_before.size());
  for (size_t k = 0; k < charges.size(); ++k) CHECK(SameBytes(charges[k], charges_before[k]));
  return 0;
}
