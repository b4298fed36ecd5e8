#pragma once
// The texts of the explorer's status line, in the window and on the page.

#include <string>

#include "geometry/camera.h"
#include "scene/scene_trace.h"

// "pos 0.000, 0.000, 0.000 m  dir 1.000, 0.000, 0.000"
std::string CameraText(const ViewCamera& camera);
// "73200 points, 90 lines: 90 to a charge, 0 zero field, 0 out of bound, 0 step limit"
std::string SceneText(const Trace& scene);
// "rebuilt in 12 ms on 8 threads"
std::string RebuildText(double seconds, int threads);
// "speed 0.60 m/s": metres per tick at ticks per second.
std::string SpeedText(double step, double rate);
// What the pointer does now: "flying: Esc frees the mouse" or "orbit: drag to turn, F to fly".
std::string ModeText(bool flying);
