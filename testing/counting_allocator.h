#pragma once
// A counting global allocator for the robustness tests, the Qt tests and the benchmarks:
// every operator new and delete of the test program goes through it, so a test can read the
// bytes in use (not the RSS) and make a chosen allocation fail as if memory had run out.
// Linked as the object library counting_allocator, so that its operator new and malloc are
// always part of the executable, whether or not the program calls into this header.

#include <cstdint>

namespace counting {

// Bytes handed out by operator new and not yet given back.
int64_t LiveBytes();
// Allocations made so far.
int64_t Allocations();
// Allocations made so far by the calling thread.
int64_t ThisThreadAllocations();
// Every heap block the calling thread has asked for so far: operator new's and those of the
// C allocation functions (malloc, calloc, realloc, the aligned forms) that libraries call,
// since operator new takes its blocks from malloc (under the address sanitizer, every block
// its allocator hands out).
int64_t ThisThreadHeapBlocks();
// Makes the allocation after the next `count` succeed ones fail (std::bad_alloc, or null for
// the nothrow forms); a negative count lets every allocation succeed again.
void FailAllocationAfter(int64_t count);
// True once an allocation has been refused since the last FailAllocationAfter.
bool Refused();

}  // namespace counting
