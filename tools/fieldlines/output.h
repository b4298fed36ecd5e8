#pragma once
// The tool's habits with its output: binary bytes are never written to a terminal, and the
// progress bar shows only on one.

#include <string>

#include "formats/output_file.h"

enum class Opened {
  Ok,
  Refused,  // binary bytes to a terminal: a bad request (exit status 2)
  Failed,   // the path cannot be written (exit status 1)
};

// Opens file on path (empty: standard output) as OutputFile::Open does; binary refuses a
// terminal. On failure sets error to one line.
Opened OpenOutput(OutputFile& file, const std::string& path, bool binary, std::string& error);

// Whether the standard error is a terminal (for the progress bar).
bool StandardErrorIsTerminal();
