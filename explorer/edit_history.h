#pragma once
// The explorer's undo and redo: each edit of the scene (a charge placed, moved, changed or
// removed) and each change of the panel's settings is one step, kept as what the scene's
// charges and the settings were before it. A new edit drops the steps undone before it.

#include <cstddef>
#include <optional>
#include <vector>

#include "base/records.h"
#include "request/trace_request.h"

// What an edit changes.
struct EditState {
  ChargeArray charges;
  SceneSettings settings;
};

class EditHistory {
 public:
  // Before an edit: the state it starts from.
  void Push(EditState before);
  // The state to go back to from now (which redo then returns to), or none.
  std::optional<EditState> Undo(EditState now);
  std::optional<EditState> Redo(EditState now);
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  void Clear();

 private:
  std::vector<EditState> undo_, redo_;
};
