#pragma once
// The counting allocator lives in tests/common; this name is kept for the Qt X tests'
// include until it names tests/common/counting_allocator.h.
#include "tests/common/counting_allocator.h"
