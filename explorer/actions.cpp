/*
 * Answers which command a key sequence runs in the window or in the page, and writes the window's
 * actions out as Markdown. Both jobs walk the one constant table from top to bottom, so a changed
 * row reaches the lookup and the printed help together. A row may carry a command without help
 * text, where the help line of another row covers its key, or help text without a command, for
 * mouse actions and held keys.
 */
#include "explorer/actions.h"

#include <array>

namespace {

// The order matters twice: it is the order of the help, and CommandOfKeys takes the first row that
// matches. A row with empty input and effect, such as the one for "2", is covered by the help line
// above it ("1 2 3 4"), so keep such rows next to each other. The array counts its own elements,
// so a new row needs no other change here.
constexpr std::array kActions{
    KeyAction{Command::None, "", "left drag (orbit)", "turn the scene about its centre",
              kEverywhere},
    KeyAction{Command::None, "", "right drag (orbit)", "move the picture with the pointer",
              kEverywhere},
    KeyAction{Command::None, "", "wheel (orbit)", "move toward or away from the centre",
              kEverywhere},
    KeyAction{Command::None, "", "double click", "make the point under the pointer the centre",
              kEverywhere},
    KeyAction{Command::None, "", "one finger / two fingers",
              "turn / pinch to move in and out, drag to move the picture", kInPage},
    KeyAction{Command::Fly, "F", "F", "fly: the pointer is held, each pixel turns 1/1000 radian",
              kEverywhere},
    KeyAction{Command::Leave, "Esc", "Esc", "stop flying and free the pointer", kEverywhere},
    KeyAction{Command::None, "", "Up/Down, Left/Right, Shift/Ctrl",
              "move forward/back, left/right, up/down while held", kEverywhere},
    KeyAction{Command::SpeedUp, "+, =", "wheel (flying), + / -",
              "double / halve the speed (0.01 m per refresh at the start)", kEverywhere},
    KeyAction{Command::SpeedDown, "-", "", "", kEverywhere},
    KeyAction{Command::Frame, "Z", "Z", "frame the whole scene from the current direction",
              kEverywhere},
    KeyAction{Command::Home, "Home", "Home", "back to the start view", kEverywhere},
    KeyAction{Command::Renderer1, "1", "1 2 3 4",
              "renderer: discs, discs blended, pixels, pixels nearest", kEverywhere},
    KeyAction{Command::Renderer2, "2", "", "", kEverywhere},
    KeyAction{Command::Renderer3, "3", "", "", kEverywhere},
    KeyAction{Command::Renderer4, "4", "", "", kEverywhere},
    KeyAction{Command::Anaglyph, "A", "A", "red-cyan anaglyph (View > Swap eyes: cyan left)",
              kEverywhere},
    KeyAction{Command::Colour, "C", "C", "colour by the field's strength", kEverywhere},
    KeyAction{Command::Place, "N", "N, Shift+N",
              "place a charge of +1 / -1 under the pointer, facing you", kEverywhere},
    KeyAction{Command::PlaceNegative, "Shift+N", "", "", kEverywhere},
    KeyAction{Command::None, "", "click a charge, drag it",
              "select it (a ring shows it) and move it; the lines follow", kEverywhere},
    KeyAction{Command::ChargeUp, "PgUp", "PageUp / PageDown",
              "the selected charge's q by +1 / -1 (with Shift by 0.1)", kEverywhere},
    KeyAction{Command::ChargeDown, "PgDown", "", "", kEverywhere},
    KeyAction{Command::ChargeUpTenth, "Shift+PgUp", "", "", kEverywhere},
    KeyAction{Command::ChargeDownTenth, "Shift+PgDown", "", "", kEverywhere},
    KeyAction{Command::Invert, "I", "I", "invert the selected charge's sign", kEverywhere},
    KeyAction{Command::Remove, "Del", "Delete", "remove the selected charge", kEverywhere},
    KeyAction{Command::Undo, "Ctrl+Z", "Ctrl+Z", "undo an edit or a setting", kEverywhere},
    KeyAction{Command::Redo, "Ctrl+Shift+Z, Ctrl+Y", "Ctrl+Shift+Z, Ctrl+Y", "redo it",
              kEverywhere},
    KeyAction{Command::FullScreen, "F11", "F11", "full screen", kInWindow},
    KeyAction{Command::Help, "F1", "F1", "this table of keys", kEverywhere},
    KeyAction{Command::Open, "Ctrl+O", "Ctrl+O, a dropped .toml", "open a scene", kInWindow},
    KeyAction{Command::Reload, "F5", "F5", "reload the scene file", kInWindow},
    KeyAction{Command::SaveScene, "Ctrl+Shift+S", "Ctrl+Shift+S",
              "save the scene to its file (File > Save scene as… asks where)", kInWindow},
    KeyAction{Command::SaveSceneAs, "", "", "", kInWindow},
    KeyAction{Command::SavePicture, "Ctrl+S", "Ctrl+S",
              "save the picture at the window's size or a typed one (as `fieldlines render`)",
              kInWindow},
    KeyAction{Command::ExportPoints, "Ctrl+E", "Ctrl+E",
              "export the points (PLY or CSV as `fieldlines trace` writes them)", kInWindow},
    KeyAction{Command::Record, "Ctrl+R", "Ctrl+R",
              "start/stop recording the flight (a `fieldlines render --path` CSV)", kInWindow},
    KeyAction{Command::CopyCommand, "Ctrl+C", "Ctrl+C",
              "copy the view as a `fieldlines render` command", kInWindow},
    KeyAction{Command::CopyPicture, "Ctrl+Shift+C", "Ctrl+Shift+C", "copy the picture", kInWindow},
    KeyAction{Command::Quit, "Ctrl+Q", "Ctrl+Q", "quit", kInWindow},
};

}  // namespace

// The span looks straight into the constant table, so it stays valid for the whole run of the
// program.
std::span<const KeyAction> KeyActions() { return kActions; }

// The comparison is exact, in case and in spacing, and the caller passes one alternative, not a
// list. A row counts when it shares a bit with where: "Ctrl+C" asked with kInPage (2) meets a row
// marked kInWindow (1), 1 & 2 is 0, and the answer is Command::None.
Command CommandOfKeys(std::string_view keys, uint32_t where) {
  for (const KeyAction& action : kActions) {
    if ((action.where & where) == 0) continue;
    // A row without keys never enters the loop below, so an empty sequence finds no mouse action
    // either.
    std::string_view rest = action.keys;
    while (!rest.empty()) {
      // The separator is a comma and a space. In "Ctrl+Shift+Z, Ctrl+Y" it is found at 12, the
      // first 12 characters are compared, then 14 are dropped and "Ctrl+Y" is left for the next
      // round.
      const size_t comma = rest.find(", ");
      // With no separator left, comma is npos and substr gives the whole remainder, so the last
      // alternative needs no case of its own.
      if (rest.substr(0, comma) == keys) return action.command;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 2);
    }
  }
  return Command::None;
}

std::string KeyTableMarkdown() {
  std::string table = "| Input | Effect |\n|---|---|\n";
  for (const KeyAction& action : kActions) {
    // Rows for the page alone are left out, and so are rows whose key another row's help line
    // already covers.
    if ((action.where & kInWindow) == 0 || action.input.empty()) continue;
    // The texts go in as they are, so a "|" in an input or effect would split the cell.
    table += "| " + std::string(action.input) + " | " + std::string(action.effect) + " |\n";
  }
  return table;
}
