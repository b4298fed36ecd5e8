// Colour by field strength: log |E| between the 2nd and the 98th percentile of the scene's
// line points, on the viridis colour map (dark blue-violet for weak, yellow for strong).

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/scene_trace.h"

namespace {

constexpr double kLowPercentile = 0.02;
constexpr double kHighPercentile = 0.98;

// Viridis at 0, 1/8, ..., 1 as red, green, blue; between them the map is linear.
constexpr uint8_t kViridis[9][3] = {{68, 1, 84},    {71, 45, 123},  {59, 82, 139},
                                    {44, 114, 142}, {33, 144, 140}, {39, 173, 129},
                                    {93, 200, 99},  {170, 220, 50}, {253, 231, 37}};

uint8_t Mix(uint8_t a, uint8_t b, double f) {
  return uint8_t(std::nearbyint(double(a) + (double(b) - double(a)) * f));
}

}  // namespace

RGBQUAD StrengthColour(double t) {
  if (!(t > 0)) t = 0;  // not a number counts as the weakest
  if (t > 1) t = 1;
  const double scaled = t * 8;
  const int i = std::min(7, int(scaled));
  const double f = scaled - i;
  RGBQUAD c;
  c.rgbRed = Mix(kViridis[i][0], kViridis[i + 1][0], f);
  c.rgbGreen = Mix(kViridis[i][1], kViridis[i + 1][1], f);
  c.rgbBlue = Mix(kViridis[i][2], kViridis[i + 1][2], f);
  return c;
}

void ColourByStrength(TracedScene& scene) {
  // The finite strengths of the line points; a point on a charge (infinite) is strongest.
  std::vector<double> logs;
  logs.reserve(scene.points.size());
  for (size_t i = 0; i < scene.points.size(); ++i)
    if (scene.lineOf[i] >= 0 && scene.strength[i] > 0 && std::isfinite(scene.strength[i]))
      logs.push_back(std::log(scene.strength[i]));
  double low = 0, high = 0;
  if (!logs.empty()) {
    const size_t last = logs.size() - 1;
    const auto at = [&](double fraction) {
      const size_t k = size_t(std::nearbyint(fraction * double(last)));
      std::nth_element(logs.begin(), logs.begin() + ptrdiff_t(k), logs.end());
      return logs[k];
    };
    low = at(kLowPercentile);
    high = at(kHighPercentile);
  }
  const double span = high - low;
  for (size_t i = 0; i < scene.points.size(); ++i) {
    if (scene.lineOf[i] < 0) continue;  // markers stay white
    const double s = scene.strength[i];
    double t = 0;
    if (std::isinf(s))
      t = 1;
    else if (s > 0)
      t = span > 0 ? (std::log(s) - low) / span : 0.5;
    scene.points[i].Colour = StrengthColour(t);
  }
}
