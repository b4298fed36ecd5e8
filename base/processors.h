#pragma once
// The processors this process may run on: those of its affinity mask, no more than its
// control group's CPU quota allows, at least 1. `taskset -c 0,1` gives 2, whatever the
// machine has.

// Counted again at each call (the mask can change while the process runs).
int UsableProcessors();

// Puts the calling thread, and the threads it makes from then on, below the others of the
// process in the scheduler's favour, for work that must not slow the window's own thread.
void LowerThisThreadsPriority();
