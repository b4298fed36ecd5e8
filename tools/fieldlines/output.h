#pragma once
// Where the tool's result goes: a file, replaced whole only once it is fully written, or
// standard output.

#include <string>
#include <string_view>

// Writes bytes to path through a temporary file beside it that is renamed over path at
// the end, so that a failed write leaves no file (and an old file as it was); an empty
// path writes to standard output. A symbolic link is followed and its target written so;
// what is neither a regular file nor nothing (a device such as /dev/null, a pipe) is
// written in place. On failure returns false and sets error to one line.
bool WriteOutput(const std::string& path, std::string_view bytes, std::string& error);
