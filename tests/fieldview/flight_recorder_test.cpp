// Record flight: the tool's flight CSV, a row a tick, and rows undone with a chord dropped.

#include "fieldview/flight_recorder.h"

#include <gtest/gtest.h>

namespace {

ViewCamera At(double x) {
  ViewCamera c;
  c.Position = {x, 0.25, -1e-17};
  c.Forward = {1, 0, 0};
  c.Up = {0, 0, 1};
  return c;
}

TEST(FlightRecorder, WritesTheToolsFlightCsvAndDropsUndoneRows) {
  FlightRecorder recorder;
  EXPECT_FALSE(recorder.Recording());
  recorder.Add(0, At(0));  // not recording: nothing
  recorder.Start();
  recorder.Add(0, At(-0.9));
  recorder.Add(0.016666666666666666, At(-0.89));
  recorder.Add(0.03333, At(-0.88));
  recorder.KeepRows(2);
  recorder.Add(0.05, At(-0.87));
  EXPECT_EQ(recorder.Rows(), 3u);
  EXPECT_EQ(recorder.Finish(),
            "t,x,y,z,fx,fy,fz,ux,uy,uz\n"
            "0,-0.9,0.25,-1e-17,1,0,0,0,0,1\n"
            "0.016666666666666666,-0.89,0.25,-1e-17,1,0,0,0,0,1\n"
            "0.05,-0.87,0.25,-1e-17,1,0,0,0,0,1\n");
  EXPECT_FALSE(recorder.Recording());
  recorder.Start();
  recorder.Add(1, At(1));
  recorder.KeepRows(0);
  EXPECT_EQ(recorder.Finish(), "t,x,y,z,fx,fy,fz,ux,uy,uz\n");
}

}  // namespace
