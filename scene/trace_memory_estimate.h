#pragma once
// Whether a scene's trace could fit in memory, told before it is traced.
//
// The rule: a line appends at most field.maxPoints points (4001 by default), so a scene
// traces at most markers + lines x maxPoints points. Each point takes kTraceBytesPerPoint while
// the lines are joined: its place in the thread's buffers (the point and its strength, with
// the room of their last growth, up to half as much again) and in the trace (the point, its
// strength and its line). A scene whose greatest trace takes more than the available memory
// is refused; one below it may still run short when its lines are long, which TraceScene
// reports as it does now.

#include <cstdint>
#include <optional>
#include <string>

#include "base/records.h"
#include "scene/scene_file.h"

inline constexpr uint64_t kTraceBytesPerPoint = (sizeof(TracePoint) + sizeof(double)) * 3 / 2 +
                                                sizeof(TracePoint) + sizeof(double) +
                                                sizeof(int32_t);

// The greatest number of points the scene's trace can hold.
uint64_t MostTracePoints(const Scene& setup);

// The refusal of a scene whose greatest trace needs more than available bytes, or nothing.
std::optional<std::string> MemoryProblem(const Scene& setup, uint64_t available);
