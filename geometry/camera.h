#pragma once
// The perspective camera of a viewer: an eye ViewDistance metres in front of a screen
// plane on which one metre covers PixelsPerUnit pixels.

#include "base/vectors.h"

struct ViewCamera {
  Vector3 Position;          // the eye, metres
  Vector3 Forward;           // unit viewing direction
  Vector3 Up;                // unit screen-up, orthogonal to Forward
  Vector3 Right;             // Forward x Up
  double ViewDistance = 0;   // eye to screen plane, metres; never 0 after an update
  Vector3 DepthAxis;         // cached: Forward / ViewDistance
  Vector3 ScreenRight;       // cached: Right * PixelsPerUnit
  Vector3 ScreenUp;          // cached: Up * PixelsPerUnit
  double PixelsPerUnit = 0;  // screen pixels per metre
};

// Re-orthonormalises the basis around Forward and refreshes the cached vectors.
void CameraUpdate(ViewCamera& cam);
// Moves Position by distance along the normalised direction, then updates.
void CameraMove(ViewCamera& cam, double distance, const Vector3& direction);
// Turns Right, Up and Forward about a copy of axis by angle radians, then updates.
void CameraRotate(ViewCamera& cam, double angle, const Vector3& axis);

// The projection record with Depth (stereoview, flyview-a, flyview-b).
struct ProjectedPoint {
  double ScreenX = 0;  // pixels right of the surface centre
  double ScreenY = 0;  // pixels above the surface centre
  double DistSq = 0;   // squared distance from the eye, metres squared
  double Depth = 0;    // distance along Forward / ViewDistance; 1 on the screen plane
};

// The projection record without Depth (flyview-c to flyview-f).
struct ProjectedPoint3 {
  double ScreenX = 0;
  double ScreenY = 0;
  double DistSq = 0;
};

// Projects p through cam. True when p lies in front of the near limit (Depth >= 0.001).
// The four-field form stores Depth even when it returns false; the three-field form
// writes nothing on a false result.
bool ProjectPoint(const ViewCamera& cam, const Vector3& p, ProjectedPoint& out);
bool ProjectPoint(const ViewCamera& cam, const Vector3& p, ProjectedPoint3& out);

// Direction from the eye through pixel (x, y) of a w x h surface (not normalised): the
// inverse of ProjectPoint.
Vector3 PixelRay(int32_t w, int32_t h, int32_t x, int32_t y, const ViewCamera& cam);
