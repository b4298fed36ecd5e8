/*
 * Writes a page view as text in two forms, a shell command and a URL fragment, with one formatter
 * for the floating-point numbers of both. The optional field settings appear only when they hold a
 * value, so an absent one leaves the scene file's own setting in force.
 */
#include "web/view_command.h"

#include <charconv>

namespace {

std::string Vector(const Vector3& v) {
  return FormatNumber(v.x) + "," + FormatNumber(v.y) + "," + FormatNumber(v.z);
}

}  // namespace

std::string FormatNumber(double v) {
  char text[32];
  // The shortest round-trip form of a double takes at most 24 characters, so the buffer always
  // suffices and the error code needs no check. to_chars writes no terminator, hence the string
  // ends at r.ptr.
  const std::to_chars_result r = std::to_chars(text, text + sizeof(text), v);
  return std::string(text, r.ptr);
}

std::string ShellWord(const std::string& text) {
  // Empty text counts as not plain, so it becomes '' and still stands as one argument.
  bool plain = !text.empty();
  for (const char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '/' || c == '_' || c == '-' || c == ',' || c == '+' ||
                      c == ':' || c == '=' || c == '@' || c == '%';
    plain = plain && safe;
  }
  if (plain) return text;
  std::string quoted = "'";
  for (const char c : text) {
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string ViewCommand(const PageView& view) {
  std::string command = "fieldlines render --scene " + ShellWord(view.scene);
  command += " --size " + std::to_string(view.w) + "x" + std::to_string(view.h);
  command += " --pos " + Vector(view.pos);
  command += " --forward " + Vector(view.forward);
  command += " --up " + Vector(view.up);
  command += " --view-distance " + FormatNumber(view.viewDistance);
  command += " --ppu " + FormatNumber(view.ppu);
  command += " --renderer " + std::string(SceneRendererName(view.renderer));
  if (view.anaglyph) {
    command += " --anaglyph --eye-distance " + FormatNumber(view.eyeDistance);
    if (view.swapEyes) command += " --swap-eyes";
  }
  command += " --colour " + std::string(LineColouringName(view.colour));
  // Tests presence, not value: a step of 0 is still written.
  if (view.step) command += " --step " + FormatNumber(*view.step);
  if (view.power) command += " --power " + FormatNumber(*view.power);
  if (view.lines) command += " --lines " + std::to_string(*view.lines);
  return command;
}

std::string ViewFragment(const PageView& view) {
  std::string fragment = "pos=" + Vector(view.pos);
  fragment += "&forward=" + Vector(view.forward);
  fragment += "&up=" + Vector(view.up);
  fragment += "&view-distance=" + FormatNumber(view.viewDistance);
  fragment += "&renderer=" + std::string(SceneRendererName(view.renderer));
  // Unlike in the command, the swap flag and eye distance are written even with the anaglyph off,
  // so the link keeps them.
  fragment += "&anaglyph=" + std::string(view.anaglyph ? "1" : "0");
  fragment += "&swap-eyes=" + std::string(view.swapEyes ? "1" : "0");
  fragment += "&eye-distance=" + FormatNumber(view.eyeDistance);
  fragment += "&colour=" + std::string(LineColouringName(view.colour));
  if (view.step) fragment += "&step=" + FormatNumber(*view.step);
  if (view.power) fragment += "&power=" + FormatNumber(*view.power);
  if (view.lines) fragment += "&lines=" + std::to_string(*view.lines);
  return fragment;
}
