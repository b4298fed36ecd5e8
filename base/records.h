#pragma once
// The plain records the scene is made of. An all-zero record is a valid empty one.

#include <cstdint>
#include <vector>

// A point or direction in world space, metres.
struct Vector3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

// A colour, and one pixel of a 32-bit surface: the bytes lie in pixel order.
struct RGBQUAD {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbAlpha = 0;  // no meaning for the scene; 0 in every charge and point
};
static_assert(sizeof(RGBQUAD) == 4);

constexpr RGBQUAD kWhite{255, 255, 255, 0};
constexpr RGBQUAD kRed{0, 0, 255, 0};

inline bool operator==(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
         a.rgbAlpha == b.rgbAlpha;
}

// One point charge of the scene.
struct FieldCharge {
  Vector3 Position;
  double Charge = 0;  // signed strength; the layouts use +1 and -1
  RGBQUAD Colour;     // colour of the lines seeded around this charge
};

// One point of the cloud.
struct TracePoint {
  Vector3 Position;
  RGBQUAD Colour;
};

// The scene's growable arrays, indexed from 0; an empty one may still hold its storage
// for the next rebuild.
using PointArray = std::vector<TracePoint>;
using ChargeArray = std::vector<FieldCharge>;
