#pragma once
// A scene that cannot be opened at start: its one line goes to standard error and, where
// nobody may be reading that (a file manager or a menu started the program, so standard
// error is no terminal), to a message box too. FIELDVIEW_NO_MESSAGE_BOX set to anything
// but the empty text keeps it to standard error.

#include <string>

// Writes the line; shows the box when standard error is no terminal and there is a
// display (has_display) and waits until it is closed.
void ReportStartupProblem(const std::string& line, bool has_display);
