#pragma once
// The memory this process may still take: the least of the system's available memory
// (MemAvailable of /proc/meminfo), the room left under the control group's limit (cgroup v2's
// memory.max less memory.current, of the process's group and those above it) and the soft
// limits of the address space and the data segment, less what the process already maps.

#include <cstdint>

// Counted again at each call; UINT64_MAX when nothing limits it or nothing can be read.
uint64_t AvailableMemoryBytes();
