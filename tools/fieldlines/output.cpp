#include "tools/fieldlines/output.h"

#include <unistd.h>

namespace {

const char* kTerminalRefusal =
    "will not write binary output to a terminal; give --out FILE or redirect it";

}  // namespace

Opened OpenOutput(OutputFile& file, const std::string& path, bool binary, std::string& error) {
  if (!file.Open(path, error)) return Opened::Failed;
  // A temporary file is never a terminal; standard output or a device written in place
  // may be.
  if (binary && ::isatty(file.Descriptor())) {
    error = (path.empty() ? std::string("standard output") : "'" + path + "'") +
            " is a terminal: " + kTerminalRefusal;
    return Opened::Refused;
  }
  return Opened::Ok;
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }
