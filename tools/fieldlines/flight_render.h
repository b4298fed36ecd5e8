#pragma once
// The frames of a flight drawn on every core: the scene traced once, each thread with a
// surface of its own, the frames handed on in order.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/picture_formats.h"
#include "geometry/camera.h"
#include "raster/scene_picture.h"
#include "scene/scene_trace.h"
#include "tools/fieldlines/flight_path.h"

struct FlightFrames {
  const Trace* scene = nullptr;
  const ChargeArray* charges = nullptr;
  ViewCamera lens;  // view distance and pixels per metre of every frame
  ScenePictureStyle style;
  int32_t w = 0, h = 0;
  std::vector<FlightPose> poses;  // the whole flight
  int64_t from = 0, to = 0;       // the frames drawn: from .. to - 1, numbered in the whole
  int threads = 0;                // 0: every core
};

// The camera of a pose, with the lens's view distance and pixels per metre.
ViewCamera PoseCamera(const FlightPose& pose, const ViewCamera& lens);

// Draws frames from .. to - 1; encode turns each picture into bytes (on the drawing
// thread), sink receives frame n's bytes in frame order (on the calling thread) and may
// fail with one line in error, which stops the flight. done counts the frames handed on;
// emptyFrames those whose picture was all background.
bool RenderFlight(const FlightFrames& flight,
                  const std::function<std::string(const ImageBuffer&)>& encode,
                  const std::function<bool(int64_t, const std::string&, std::string&)>& sink,
                  std::atomic<size_t>& done, int64_t& emptyFrames, std::string& error);
