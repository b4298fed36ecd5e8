#pragma once
// Random clouds of coloured points in a cube of side 1.2 around the origin, and cameras on
// them: from outside, left of the cloud looking roughly along +x (small discs), or from a
// random place inside it (discs up to the whole view, clipped at every edge).

#include <cstddef>
#include <cstdint>
#include <random>

#include "base/records.h"
#include "geometry/camera.h"

inline PointArray RandomCloud(std::mt19937_64& rng, size_t count) {
  std::uniform_real_distribution<double> pos(-0.6, 0.6);
  PointArray points(count);
  for (TracePoint& p : points) {
    p.Position = {pos(rng), pos(rng), pos(rng)};
    p.Colour = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
  }
  return points;
}

inline ViewCamera RandomCloudCamera(std::mt19937_64& rng, bool inside) {
  std::uniform_real_distribution<double> pos(-0.6, 0.6), unit(-1, 1), coin(0, 1);
  ViewCamera cam;
  cam.Position = inside ? Vector3{pos(rng), pos(rng), pos(rng)}
                        : Vector3{pos(rng) - 0.8, pos(rng) * 0.3, pos(rng) * 0.3};
  cam.Forward = {1, unit(rng) * 0.3, unit(rng) * 0.3};
  cam.Up = {unit(rng) * 0.2, unit(rng) * 0.2, 1};
  cam.ViewDistance = 0.05 + coin(rng) * 0.3;
  cam.PixelsPerUnit = 40 + coin(rng) * 400;
  CameraUpdate(cam);
  return cam;
}
