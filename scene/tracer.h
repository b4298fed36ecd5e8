#pragma once
// The field-line tracer: follows the field of the scene's point charges from a seed point
// in steps of fixed length and appends every point it reaches to Points.

#include <cstddef>
#include <cstdint>

#include "base/records.h"

// The step limit of one trace; a trace appends at most kTraceStepLimit + 1 points.
inline constexpr int kTraceStepLimit = 4000;
// Room given to an unallocated Points when the first point arrives.
inline constexpr size_t kTraceFirstRoom = 1000;

// Error raised (and shown by the tracer itself) for an unallocated Charges.
inline constexpr int32_t kErrChargesUnallocated = 32755;
inline constexpr const char* kMsgChargesUnallocated = "Application-defined error.";

// Traces the field line through (startX, startY, startZ) and appends its points, each with
// colour, after the existing elements of Points. A charge's field falls off as
// 1 / distance^power; step is the step length in metres and also the stop radius around
// every charge. Charges is read only. A full Points grows to GrownRoom of its room, and
// Points ends with no spare room. Failures never reach the caller: they are shown in a
// message box and Points is left as it stood when the failure happened, untrimmed.
//
// The step is an argument here; in the viewers it is the program's IntegStep setting or
// its fixed step.
void TraceFieldLine(PointArray& Points, const ChargeArray& Charges, double power, double startX,
                    double startY, double startZ, RGBQUAD colour, double step);

// TraceFieldLine without its final trim, for a caller that traces many lines into one
// Points: the room that growing left over stays in place for the next line, so Points is
// enlarged only now and then instead of once per line. The points appended, the growth and
// the handling of failures are those of TraceFieldLine. After the last line the caller
// calls TrimTracedPoints, which leaves Points as the same calls of TraceFieldLine would.
void TraceFieldLineKeepingRoom(PointArray& Points, const ChargeArray& Charges, double power,
                               double startX, double startY, double startZ, RGBQUAD colour,
                               double step);

// Cuts the spare room off Points, keeping its elements; an empty Points becomes
// unallocated. A failure is shown as the tracer shows its own and leaves Points untrimmed.
void TrimTracedPoints(PointArray& Points);

// Whether lines are followed from the negative charges towards the positive ones: when
// the charges sum below zero. Otherwise they start at the positive ones.
bool TracesFromNegative(const ChargeArray& Charges);

// Room after growing a full Points of the given room: 1000 for none, otherwise
// room x 1.5 rounded to the nearest integer, halves to even.
size_t GrownRoom(size_t room);
