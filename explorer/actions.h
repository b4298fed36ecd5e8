#pragma once
// Every key and mouse action of the explorer, in one table: the window binds its menus'
// shortcuts from it and lists it under Help > Keys, the page binds its keys and its help
// from it, and the README's table is checked against it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What a key asks for. The view's commands are the explorer's own (Explorer::Run); the
// others are the front end's (dialogs, files, the clipboard, the window).
enum class Command : int32_t {
  None,  // a mouse action or a held key: no command
  Fly,
  Frame,
  Home,
  Renderer1,
  Renderer2,
  Renderer3,
  Renderer4,
  Anaglyph,
  Colour,
  SpeedUp,
  SpeedDown,
  // Building the scene.
  Place,
  PlaceNegative,
  ChargeUp,
  ChargeDown,
  ChargeUpTenth,
  ChargeDownTenth,
  Invert,
  Remove,
  Undo,
  Redo,
  // The front end's.
  SaveScene,
  SaveSceneAs,
  Leave,
  Help,
  About,
  FullScreen,
  Open,
  Reload,
  SavePicture,
  ExportPoints,
  Record,
  CopyCommand,
  CopyLink,
  CopyPicture,
  Quit,
};

// Where an action is offered.
inline constexpr uint32_t kInWindow = 1;
inline constexpr uint32_t kInPage = 2;
inline constexpr uint32_t kEverywhere = kInWindow | kInPage;

struct KeyAction {
  Command command;
  // The keys that run the command, in the portable form of key sequences ("Ctrl+Shift+C",
  // "Home", "F1", "+"), alternatives separated by ", "; empty for a mouse action.
  std::string_view keys;
  std::string_view input;   // the keys or mouse action as the help lists it
  std::string_view effect;  // what it does
  uint32_t where;
};

std::span<const KeyAction> KeyActions();

// The command a key sequence (in the form of KeyAction::keys, one alternative) runs where,
// or Command::None.
Command CommandOfKeys(std::string_view keys, uint32_t where);

// The table as the README shows it: "| input | effect |" rows of the window's actions.
std::string KeyTableMarkdown();
