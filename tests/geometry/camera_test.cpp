/*
 * Checks the view camera's arithmetic: how a basis is made orthonormal, how a point becomes a
 * depth and screen offsets, and how a pixel becomes a ray again. The fields set by hand are only
 * inputs; CameraUpdate derives Right and the scaled axes from them, so the tests call it after
 * setting up a camera and before projecting. Expected values follow from a camera looking along +x
 * with +z up, whose Right is then -y.
 */
#include "geometry/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

ViewCamera StartCamera(double view_distance, double ppu) {
  ViewCamera cam;
  cam.Forward = {1, 0, 0};
  cam.Up = {0, 0, 1};
  cam.ViewDistance = view_distance;
  cam.PixelsPerUnit = ppu;
  CameraUpdate(cam);
  return cam;
}

TEST(ProjectPoint, CentralProjectionExample) {
  const ViewCamera cam = StartCamera(0.125, 4000);
  ProjectedPoint out;
  ASSERT_TRUE(ProjectPoint(cam, {1, -0.1, 0.2}, out));
  EXPECT_DOUBLE_EQ(out.Depth, 8);
  EXPECT_DOUBLE_EQ(out.ScreenX, 50);
  EXPECT_DOUBLE_EQ(out.ScreenY, 100);
  EXPECT_DOUBLE_EQ(out.DistSq, 1.05);
}

TEST(ProjectPoint, NearLimitOnDepth) {
  const ViewCamera cam = StartCamera(0.125, 4000);
  ProjectedPoint out;
  // The limit is a depth of 0.001 view distances, and the limit itself is still accepted.
  EXPECT_TRUE(ProjectPoint(cam, {0.001 * 0.125, 0, 0}, out));
  EXPECT_FALSE(ProjectPoint(cam, {0.000999 * 0.125, 0, 0}, out));
  EXPECT_FALSE(ProjectPoint(cam, {-1, 0, 0}, out));
  EXPECT_DOUBLE_EQ(out.Depth, -8);  // the four-field form keeps Depth on a refusal
  ProjectedPoint3 three{7, 8, 9};
  EXPECT_FALSE(ProjectPoint(cam, {-1, 0, 0}, three));
  EXPECT_EQ(three.ScreenX, 7);  // the three-field form writes nothing
  EXPECT_EQ(three.DistSq, 9);
}

}  // namespace

namespace {

TEST(CameraUpdate, ZeroViewDistanceBecomesOneCentimetre) {
  ViewCamera cam = StartCamera(0, 100);
  EXPECT_EQ(cam.ViewDistance, 0.01);
  cam.ViewDistance = -2;
  CameraUpdate(cam);
  EXPECT_EQ(cam.ViewDistance, -2);
}

// Forward is only normalised, while Up loses its part along Forward and the old Right is
// overwritten. DepthAxis is Forward / ViewDistance, 1 / 0.5 = 2, and ScreenUp is Up *
// PixelsPerUnit.
TEST(CameraUpdate, ForwardWinsAndUpIsTilted) {
  ViewCamera cam;
  cam.Forward = {2, 0, 0};
  cam.Up = {1, 0, 1};
  cam.Right = {5, 5, 5};
  cam.ViewDistance = 0.5;
  cam.PixelsPerUnit = 10;
  CameraUpdate(cam);
  EXPECT_EQ(cam.Forward.x, 1);
  EXPECT_NEAR(cam.Up.x, 0, 1e-16);
  EXPECT_NEAR(cam.Up.z, 1, 1e-16);
  EXPECT_NEAR(cam.Right.y, -1, 1e-16);
  EXPECT_EQ(cam.DepthAxis.x, 2);
  EXPECT_NEAR(cam.ScreenUp.z, 10, 1e-15);
}

// With Up parallel to Forward nothing is left of it to normalise, so Up and Right become zero
// vectors rather than NaN. Depth still works, and points in front land on the centre.
TEST(CameraUpdate, CollapsedBasisProjectsOntoTheCentre) {
  ViewCamera cam;
  cam.Forward = {0, 0, 1};
  cam.Up = {0, 0, 2};
  cam.ViewDistance = 1;
  cam.PixelsPerUnit = 100;
  CameraUpdate(cam);
  for (const Vector3& v : {cam.Up, cam.Right}) {
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);
  }
  ProjectedPoint out;
  ASSERT_TRUE(ProjectPoint(cam, {0.3, -0.7, 2}, out));
  EXPECT_EQ(out.ScreenX, 0);
  EXPECT_EQ(out.ScreenY, 0);
}

TEST(ProjectPoint, ScreenPlaneCentre) {
  const ViewCamera cam = StartCamera(0.125, 4000);
  ProjectedPoint out;
  ASSERT_TRUE(ProjectPoint(cam, {0.125, 0, 0}, out));
  EXPECT_EQ(out.Depth, 1);
  EXPECT_EQ(out.ScreenX, 0);
  EXPECT_EQ(out.ScreenY, 0);
}

TEST(PixelRay, InverseOfTheProjection) {
  ViewCamera cam = StartCamera(0.25, 3779.527587890625);
  CameraRotate(cam, 0.3, {0, 0, 1});
  CameraRotate(cam, -0.2, cam.Right);
  cam.Position = {0.5, -1, 2};
  CameraUpdate(cam);
  // The centre pixel of a 641 x 480 surface is (320, 240).
  const Vector3 centre = PixelRay(641, 480, 320, 240, cam);
  EXPECT_EQ(centre.x, cam.Forward.x * cam.ViewDistance);
  EXPECT_EQ(centre.y, cam.Forward.y * cam.ViewDistance);
  EXPECT_EQ(centre.z, cam.Forward.z * cam.ViewDistance);
  // Three times the ray is a point at depth 3, and the division by depth takes the factor out
  // again. Screen offsets count right and up from the centre pixel, so pixel (0, 0) comes back as
  // (-320, 240).
  for (const auto& [x, y] : {std::pair{0, 0}, {640, 479}, {17, 400}}) {
    const Vector3 ray = PixelRay(641, 480, x, y, cam);
    const Vector3 p{cam.Position.x + 3 * ray.x, cam.Position.y + 3 * ray.y,
                    cam.Position.z + 3 * ray.z};
    ProjectedPoint out;
    ASSERT_TRUE(ProjectPoint(cam, p, out));
    EXPECT_NEAR(out.ScreenX, x - 320, 1e-9);
    EXPECT_NEAR(out.ScreenY, 240 - y, 1e-9);
  }
}

TEST(CameraRotate, AboutItsOwnRightKeepsRight) {
  ViewCamera cam = StartCamera(0.125, 100);
  CameraRotate(cam, 0.4, cam.Right);
  EXPECT_NEAR(cam.Right.x, 0, 1e-15);
  EXPECT_NEAR(cam.Right.y, -1, 1e-15);
  EXPECT_NEAR(cam.Right.z, 0, 1e-15);
  EXPECT_NEAR(cam.Forward.x, std::cos(0.4), 1e-15);
  EXPECT_NEAR(cam.Forward.z, std::sin(0.4), 1e-15);  // Right is -y: the nose goes up
}

// The direction is normalised first: {0, 3, 0} with distance 2 moves by 2, not 6. A zero direction
// has no unit vector and leaves the position unchanged.
TEST(CameraMove, ZeroDirectionStaysPut) {
  ViewCamera cam = StartCamera(0.125, 100);
  CameraMove(cam, 2, {0, 0, 0});
  EXPECT_EQ(cam.Position.x, 0);
  CameraMove(cam, 2, {0, 3, 0});
  EXPECT_EQ(cam.Position.y, 2);
}

}  // namespace
