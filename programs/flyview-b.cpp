/*
 * Runs the viewer as the kFlyviewB variant and passes on its exit status.
 */
#include "programs/run_viewer.h"

int main() { return RunViewer(kFlyviewB); }
