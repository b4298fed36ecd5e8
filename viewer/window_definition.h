#pragma once
// The stored design of the viewer window for a program: its frame, its controls with their
// positions in twips, captions and colours, and whether its View menu is shown.

#include "platform/core/toolkit.h"
#include "program_table/program_table.h"

WindowDefinition MakeWindowDefinition(const ProgramVariant& variant);
