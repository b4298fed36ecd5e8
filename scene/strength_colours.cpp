// Colour by field strength: log |E| between the 2nd and the 98th percentile of the scene's
// line points, on the viridis colour map (dark blue-violet for weak, yellow for strong).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "base/processors.h"
#include "scene/scene_trace.h"
#include "scene/worker_pool.h"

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

void StrengthRange(const Trace& scene, double& low, double& high) {
  // The finite strengths of the line points; a point on a charge (infinite) is strongest.
  // The logarithm keeps the order, so the percentiles of the logarithms are the
  // logarithms of the percentiles.
  std::vector<double> strengths;
  strengths.reserve(scene.points.size());
  for (size_t i = 0; i < scene.points.size(); ++i)
    if (scene.lineOf[i] >= 0 && scene.strength[i] > 0 && std::isfinite(scene.strength[i]))
      strengths.push_back(scene.strength[i]);
  low = 0, high = 0;
  if (!strengths.empty()) {
    const size_t last = strengths.size() - 1;
    const auto at = [&](double fraction) {
      const size_t k = size_t(std::nearbyint(fraction * double(last)));
      std::nth_element(strengths.begin(), strengths.begin() + ptrdiff_t(k), strengths.end());
      return std::log(strengths[k]);
    };
    low = at(kLowPercentile);
    high = at(kHighPercentile);
  }
}

void ColourByStrength(Trace& scene, int threads) {
  double low = 0, high = 0;
  StrengthRange(scene, low, high);
  const double span = high - low;

  // Each point's colour on its own: blocks of points on every worker.
  constexpr size_t kBlock = 2048;
  const size_t blocks = (scene.points.size() + kBlock - 1) / kBlock;
  const size_t workers = std::max<size_t>(
      1, std::min(blocks, threads > 0 ? size_t(threads) : size_t(UsableProcessors())));
  std::atomic<size_t> next{0};
  RunOnWorkers(workers, [&](size_t) {
    for (size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < blocks;) {
      const size_t end = std::min(scene.points.size(), (b + 1) * kBlock);
      for (size_t i = b * kBlock; i < end; ++i) {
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
  });
}
