#pragma once
// What Help > About fieldview says: the program, its version, what it does and its licence.
// Qt-free.

#include <string>

#include "base/version.h"

// The line that --help starts with too.
inline constexpr const char* kFieldviewDescription =
    "Opens a scene of point charges to turn about and fly through its field lines.";

// The sources carry no licence file yet; this line says so until one is chosen.
inline constexpr const char* kFieldviewLicence =
    "Licence: none has been chosen yet; the sources ship without a LICENSE file.";

// "fieldview 0.4.0"
inline std::string FieldviewVersionLine() { return std::string("fieldview ") + kProjectVersion; }
