#pragma once
// Record flight: the camera's path as the tool's flight CSV (`fieldlines render --path`),
// a header `t,x,y,z,fx,fy,fz,ux,uy,uz` and one row per tick, t in seconds from the start of
// the recording. Qt-free.

#include <string>
#include <vector>

#include "geometry/camera.h"

class FlightRecorder {
 public:
  bool Recording() const { return recording_; }
  void Start();
  // One row; seconds since Start.
  void Add(double seconds, const ViewCamera& camera);
  // Ends the recording and returns the CSV text.
  std::string Finish();
  size_t Rows() const { return row_ends_.size(); }
  // Drops the rows after the first rows (a flight that is undone).
  void KeepRows(size_t rows);

 private:
  bool recording_ = false;
  std::vector<size_t> row_ends_;  // where each row ends in text_
  std::string text_;
};
