#pragma once
// The keys of a scene file's tables with the values a scene gives them, each marked if it
// differs from the value of another scene (the one the file was read from, or the defaults).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scene_file.h"

struct SceneKeyValue {
  std::string_view key;
  bool changed = false;
  std::optional<std::string> text;  // the value as TOML; nothing: the key must be absent
};

// [field], [view] and one [[charge]], in the order of the format's list of keys.
std::vector<SceneKeyValue> FieldKeyValues(const FieldSettings& now, const FieldSettings& was);
std::vector<SceneKeyValue> ViewKeyValues(const StartView& now, const StartView& was);
// A new charge (was: nothing) has at and q changed, its colour when not the default.
std::vector<SceneKeyValue> ChargeKeyValues(const FieldCharge& now, const FieldCharge* was);
