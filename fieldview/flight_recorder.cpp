/*
 * Builds the CSV in memory and notes the text's length after each row, so that rows can be cut
 * from the end without parsing.
 */
#include "fieldview/flight_recorder.h"

#include "request/view_command.h"

void FlightRecorder::Start() {
  recording_ = true;
  row_ends_.clear();
  text_ = "t,x,y,z,fx,fy,fz,ux,uy,uz\n";
}

void FlightRecorder::Add(double seconds, const ViewCamera& camera) {
  if (!recording_) return;
  const double values[] = {
      seconds,          camera.Position.x, camera.Position.y, camera.Position.z, camera.Forward.x,
      camera.Forward.y, camera.Forward.z,  camera.Up.x,       camera.Up.y,       camera.Up.z};
  bool first = true;
  for (double v : values) {
    if (!first) text_ += ',';
    text_ += ExactNumber(v);
    first = false;
  }
  text_ += '\n';
  row_ends_.push_back(text_.size());
}

void FlightRecorder::KeepRows(size_t rows) {
  if (rows >= row_ends_.size()) return;
  // With no rows kept the header stays; with 2 kept the text ends where the second row does.
  text_.resize(rows == 0 ? text_.find('\n') + 1 : row_ends_[rows - 1]);
  row_ends_.resize(rows);
}

// The swap empties text_ but not row_ends_, so Rows() still gives the count until the next Start.
std::string FlightRecorder::Finish() {
  recording_ = false;
  std::string text;
  text.swap(text_);
  return text;
}
