#pragma once
// The whole of a viewer program: the Qt application, the window of the program's variant
// row, the viewer attached to it, the start, and the event loop until the program ends.

#include "program_table/program_table.h"

// Returns the program's exit status: 0 after a normal end, non-zero after an error that
// no handler caught, or when there is no display to show the window on.
int RunViewer(const ProgramVariant& variant);
