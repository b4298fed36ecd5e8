/*
 * Formats the camera, the trace's counts, the rebuild time, the speed and the pointer's mode as
 * short texts, each function working from its arguments alone.
 */
#include "explorer/status_text.h"

#include <cmath>
#include <cstdio>

std::string CameraText(const ViewCamera& c) {
  char text[160];
  std::snprintf(text, sizeof text, "pos %.3f, %.3f, %.3f m  dir %.3f, %.3f, %.3f", c.Position.x,
                c.Position.y, c.Position.z, c.Forward.x, c.Forward.y, c.Forward.z);
  return text;
}

std::string SceneText(const Trace& scene) {
  // Indexed by LineEnd's number, so its values must stay within 0 to 3; a fifth way to end needs a
  // longer array and a place in the text.
  size_t ends[4] = {0, 0, 0, 0};
  for (const TracedLine& line : scene.lines) ++ends[size_t(line.end)];
  char text[200];
  std::snprintf(text, sizeof text,
                "%zu points, %zu lines: %zu to a charge, %zu zero field, %zu out of bound, %zu "
                "step limit",
                scene.points.size(), scene.lines.size(), ends[size_t(LineEnd::Charge)],
                ends[size_t(LineEnd::ZeroField)], ends[size_t(LineEnd::Bound)],
                ends[size_t(LineEnd::StepLimit)]);
  return text;
}

std::string RebuildText(double seconds, int threads) {
  char text[80];
  std::snprintf(text, sizeof text, "rebuilt in %.0f ms on %d thread%s", seconds * 1000, threads,
                threads == 1 ? "" : "s");
  return text;
}

std::string SpeedText(double step, double rate) {
  char text[64];
  const double speed = step * rate;
  // Below 0.1 three significant digits are kept, so 0.0012 m/s does not shrink to 0.00; 0.01 m at
  // 60 ticks shows as 0.60.
  std::snprintf(text, sizeof text, speed < 0.1 ? "speed %.3g m/s" : "speed %.2f m/s", speed);
  return text;
}

std::string ModeText(bool flying) {
  return flying ? "flying: Esc frees the mouse" : "orbit: drag to turn, F to fly";
}
