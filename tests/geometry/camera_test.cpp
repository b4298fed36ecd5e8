#include "geometry/camera.h"

#include <gtest/gtest.h>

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
