/*
 * Turns the program's arguments into one FieldviewLine in a single pass from left to right. Help,
 * version and a refusal end the pass at once, each with its text, so the first of them to be met
 * wins; --fly and the scene's name are gathered in the line and returned at the end.
 */
#include "fieldview/command_line.h"

namespace {

constexpr const char* kHelp =
    "Usage: fieldview [--fly] [SCENE.toml]\n"
    "Opens a scene of point charges to turn about and fly through its field lines.\n"
    "Without a file, the dipole of the presets (scenes/dipole.toml).\n"
    "\n"
    "  --fly      start flying (the pointer held for mouse-look), not orbiting\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "In the window, F1 lists every key and mouse action.\n"
    "Exit status: 0 done, 2 bad arguments or a scene file that cannot be read.\n";

FieldviewLine Refuse(const std::string& message) {
  FieldviewLine line;
  line.kind = FieldviewLine::Kind::Refused;
  line.text = "fieldview: " + message;
  return line;
}

}  // namespace

FieldviewLine ParseFieldviewLine(const std::vector<std::string>& args) {
  FieldviewLine line;
  bool options_end = false;
  for (const std::string& arg : args) {
    // After the first -- each argument is a file name, so -- --fly names a scene file called
    // --fly.
    if (!options_end && arg == "--") {
      options_end = true;
      continue;
    }
    if (!options_end && (arg == "--help" || arg == "-h")) {
      line.kind = FieldviewLine::Kind::Help;
      line.text = kHelp;
      return line;
    }
    if (!options_end && arg == "--version") {
      line.kind = FieldviewLine::Kind::Version;
      line.text = std::string("fieldview ") + kProjectVersion + "\n";
      return line;
    }
    if (!options_end && arg == "--fly") {
      line.fly = true;
      continue;
    }
    // A lone - is too short for this test and is taken as the scene's name.
    if (!options_end && arg.size() > 1 && arg[0] == '-')
      return Refuse("unknown option '" + arg + "' (--fly, --help, --version)");
    // An empty scene stands for none named so far, so an empty argument could not be told from a
    // missing one.
    if (arg.empty()) return Refuse("the scene file's name is empty");
    if (!line.scene.empty()) return Refuse("unexpected argument '" + arg + "' (one scene file)");
    line.scene = arg;
  }
  return line;
}
