/*
 * Bounds a scene's trace from its settings before any tracing, and words a refusal when that bound
 * needs too much memory.
 */
#include "scene/trace_memory_estimate.h"

#include <cstdio>

#include "scene/scene_trace.h"

uint64_t MostTracePoints(const Scene& setup) {
  // A test curve counts as zero points, so MemoryProblem passes it whatever memory is available.
  if (setup.testCurve) return 0;
  return uint64_t(setup.charges.size()) +
         uint64_t(SceneLineCount(setup)) * uint64_t(setup.field.maxPoints);
}

std::optional<std::string> MemoryProblem(const Scene& setup, uint64_t available) {
  const uint64_t points = MostTracePoints(setup);
  // Multiplied as doubles, so a huge product is rounded instead of wrapping at 64 bits.
  const double need = double(points) * double(kTraceBytesPerPoint);
  if (need <= double(available)) return std::nullopt;
  char text[256];
  std::snprintf(text, sizeof text,
                "the scene's %lld lines may trace up to %llu points (%d a line), %.2f GB, more "
                "than the %.2f GB of memory available; use fewer lines",
                static_cast<long long>(SceneLineCount(setup)),
                static_cast<unsigned long long>(points), int(setup.field.maxPoints), need / 1e9,
                double(available) / 1e9);
  return std::string(text);
}
