#pragma once
// Whether two point lists are the same bit for bit: every coordinate and colour byte.

#include <cstddef>

#include "base/records.h"

bool SamePoints(const TracePoint* a, const TracePoint* b, size_t n);
bool SamePoints(const PointArray& a, const PointArray& b);
