#pragma once
// A pool of worker threads kept for the life of the process, so that a trace of a few
// milliseconds does not spend a good part of them starting and ending threads.

#include <cstddef>
#include <functional>

// Calls work(0) on the calling thread and work(1) ... work(workers - 1) on threads of the
// pool, all at once, and returns when every call has returned. The calls share out their
// work among themselves (a shared counter), so fewer calls may run: while another caller
// has the pool, or when no more threads can be had, only work(0) and the calls that got a
// thread run. work must not throw.
void RunOnWorkers(size_t workers, const std::function<void(size_t)>& work);
