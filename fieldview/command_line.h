#pragma once
// The command line of the explorer: `fieldview [--fly] [SCENE.toml]`, `--help`, `--version`.
// Qt-free and pure, so that the program can refuse a bad line before any window opens.

#include <string>
#include <vector>

#include "base/version.h"

struct FieldviewLine {
  enum class Kind {
    Run,      // open scene (empty: the default scene)
    Help,     // print text, exit status 0
    Version,  // print text, exit status 0
    Refused,  // text is one line saying what is wrong, exit status 2
  };
  Kind kind = Kind::Run;
  std::string scene;
  bool fly = false;  // start flying rather than orbiting
  std::string text;
};

// The arguments after the program's name.
FieldviewLine ParseFieldviewLine(const std::vector<std::string>& args);
