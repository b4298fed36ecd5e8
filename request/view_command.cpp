/*
 * Writes a view as the words of a render command, joins words into one line for a POSIX shell, and
 * builds the camera from the same view. A description passes through RenderArguments, where
 * doubles become text by ExactNumber, and then through ShellLine. Quoting happens in that last
 * step alone, so the words of RenderArguments are raw and must not be pasted into a shell
 * unquoted. No state is kept between calls.
 */
#include "request/view_command.h"

#include <charconv>
#include <string_view>

// Without a precision argument, to_chars picks the fewest digits that round-trip. The longest such
// text, as in -2.2250738585072014e-308, has 24 characters, so 32 bytes hold it. No terminator is
// written, hence the string is built from the range.
std::string ExactNumber(double value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  if (ec != std::errc()) return "0";
  return std::string(text, end);
}

namespace {

std::string ExactVector(const Vector3& v) {
  return ExactNumber(v.x) + "," + ExactNumber(v.y) + "," + ExactNumber(v.z);
}

// An option and its value; a value that starts with '-' is joined with '=' so that no
// reader takes it for an option of its own.
void Add(std::vector<std::string>& words, const std::string& option, const std::string& value) {
  // A position of -1,0,2 gives the single word --pos=-1,0,2, while 1,0,2 gives two words.
  if (!value.empty() && value[0] == '-') {
    words.push_back(option + "=" + value);
    return;
  }
  words.push_back(option);
  words.push_back(value);
}

bool Plain(std::string_view word) {
  // An empty word has to be quoted as '', or the shell would drop it and the words after it would
  // shift.
  if (word.empty()) return false;
  for (char c : word) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && std::string_view("_./,:=+-@%").find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> RenderArguments(const ViewDescription& view) {
  std::vector<std::string> words{"render"};
  Add(words, "--scene", view.scene);
  Add(words, "--size", std::to_string(view.width) + "x" + std::to_string(view.height));
  Add(words, "--pos", ExactVector(view.pos));
  Add(words, "--forward", ExactVector(view.forward));
  Add(words, "--up", ExactVector(view.up));
  Add(words, "--view-distance", ExactNumber(view.viewDistance));
  Add(words, "--ppu", ExactNumber(view.pixelsPerUnit));
  Add(words, "--step", ExactNumber(view.step));
  Add(words, "--power", ExactNumber(view.power));
  Add(words, "--lines", std::to_string(view.lines));
  if (view.integrator) Add(words, "--integrator", std::string(IntegratorName(*view.integrator)));
  if (view.seeding) Add(words, "--seeding", std::string(SeedingName(*view.seeding)));
  if (view.bound) Add(words, "--bound", ExactNumber(*view.bound));
  Add(words, "--renderer", std::string(SceneRendererName(view.renderer)));
  if (view.anaglyph) {
    words.push_back("--anaglyph");
    // Eye distance and swapped eyes are written just for an anaglyph; without one the view's
    // values for them are left out.
    Add(words, "--eye-distance", ExactNumber(view.eyeDistance));
    if (view.swapEyes) words.push_back("--swap-eyes");
  }
  Add(words, "--colour", std::string(LineColouringName(view.colour)));
  return words;
}

std::string ShellLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    if (Plain(word)) {
      line += word;
      continue;
    }
    line += '\'';
    for (char c : word) {
      // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
      // quote and reopens it: it's becomes 'it'\''s'.
      if (c == '\'')
        line += "'\\''";
      else
        line += c;
    }
    line += '\'';
  }
  return line;
}

std::string RenderCommand(const ViewDescription& view) {
  std::vector<std::string> words{"fieldlines"};
  for (std::string& word : RenderArguments(view)) words.push_back(std::move(word));
  return ShellLine(words);
}

ViewCamera CommandCamera(const Vector3& pos, const Vector3& forward, const Vector3& up,
                         double view_distance, double pixels_per_unit) {
  ViewCamera cam;
  cam.Position = pos;
  cam.Forward = forward;
  cam.Up = up;
  cam.ViewDistance = view_distance;
  cam.PixelsPerUnit = pixels_per_unit;
  CameraUpdate(cam);
  return cam;
}

ViewCamera CommandCamera(const ViewDescription& view) {
  return CommandCamera(view.pos, view.forward, view.up, view.viewDistance, view.pixelsPerUnit);
}
