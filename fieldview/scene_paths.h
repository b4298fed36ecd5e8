#pragma once
// Where the preset scenes are: the folder scenes/ found relative to the executable (beside
// it, or in the source tree it was built from), and the presets in it.

#include <string>
#include <vector>

// The presets' folder, or an empty string when none is found. executable is the path of
// the running program (argv[0] made absolute).
std::string PresetFolder(const std::string& executable);

// The scene opened when none is named: dipole.toml in the presets' folder (empty when
// there is none).
std::string DefaultScenePath(const std::string& executable);

// The .toml files of the folder, sorted by name.
std::vector<std::string> PresetFiles(const std::string& folder);
