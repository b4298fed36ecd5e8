/*
 * Keeps two stacks of whole states: a step either way pops one stack and pushes the caller's
 * present state on the other.
 */
#include "explorer/edit_history.h"

#include <utility>

namespace {

// Steps kept; the oldest go first.
constexpr size_t kMostSteps = 1000;

}  // namespace

void EditHistory::Push(EditState before) {
  if (undo_.size() >= kMostSteps) undo_.erase(undo_.begin());
  undo_.push_back(std::move(before));
  redo_.clear();
}

std::optional<EditState> EditHistory::Undo(EditState now) {
  if (undo_.empty()) return std::nullopt;
  EditState back = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back(std::move(now));
  return back;
}

std::optional<EditState> EditHistory::Redo(EditState now) {
  if (redo_.empty()) return std::nullopt;
  EditState forward = std::move(redo_.back());
  redo_.pop_back();
  // Needs no limit: it only puts back a step that Undo took off.
  undo_.push_back(std::move(now));
  return forward;
}

void EditHistory::Clear() {
  undo_.clear();
  redo_.clear();
}
