#pragma once
// The explorer's settings as its panel shows them, one table for the window and the page:
// each setting's name in links and commands, its label and tooltip, its range, whether it
// applies to the scene shown and why not, and the value in use. The panel's values are
// written over the scene file's as the tool writes its options over them (SceneSettings),
// so that a value the scene refuses is refused with the tool's message.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "request/trace_request.h"
#include "scene/scene_file.h"

enum class SettingId : int32_t {
  Step,
  Power,
  Lines,
  Bound,
  Integrator,
  Seeding,
  Colour,
  Renderer,
  ViewDistance,
  EyeDistance,
  Anaglyph,
  SwapEyes,
};
inline constexpr int32_t kSettingCount = 12;

enum class SettingKind { Number, Whole, Choice, Toggle };

struct SettingInfo {
  SettingId id;
  std::string_view key;    // in links and as the command's option: "view-distance"
  std::string_view name;   // in messages: "lines per unit charge"
  std::string_view label;  // the panel's label
  std::string_view tip;    // what it does to the picture
  SettingKind kind;
  double least = 0;  // Number and Whole: the values a person may give, both included
  double most = 0;
  bool logarithmic = false;  // its slider works on the value's log10
  bool traced = false;       // a change traces the scene again; otherwise it redraws
  std::span<const std::string_view> choices;  // Choice: the names; the value is the index
};

std::span<const SettingInfo, kSettingCount> SettingInfos();
const SettingInfo& InfoOf(SettingId id);
// The setting whose key is key, or none.
std::optional<SettingId> SettingOfKey(std::string_view key);

struct SettingState {
  double value = 0;  // Number, Whole; Choice: the index of the choice; Toggle: 0 or 1
  bool applies = true;
  std::string whyNot;      // when it does not apply: the reason, in a few words
  bool changed = false;    // the panel's value, not the file's
  bool byDefault = false;  // neither the file nor the panel gives it: the viewers' start value
};

// The value in use: over's where it has one, else the scene file's.
SettingState SettingIn(const Scene& file, const SceneSettings& over, SettingId id);

// over with the setting at value, or the refusal in one line (the value in use stays): a
// value outside the setting's range, or one the scene's rules refuse with the others.
// A value equal to the file's own drops the setting from over.
std::variant<SceneSettings, std::string> WithSetting(const Scene& file, const SceneSettings& over,
                                                     const std::string& source, SettingId id,
                                                     double value);
// Why the scene's rules refuse scene with over written over it (the tool's message without
// the file's name), or nothing.
std::optional<std::string> SceneRefusal(const Scene& scene, const SceneSettings& over);

// over without the setting: the file's value again.
void ResetSetting(SceneSettings& over, SettingId id);

// The value as a person would read it: the shortest text that reads back as the number,
// the choice's name, or "on" / "off"; a bound of infinity is "none".
std::string SettingText(SettingId id, double value);
// The value in use as the panel shows it: as SettingText, but a start value that no file
// wrote (0.12498435283039018 m from the eye to the monitor) to four digits (0.125).
std::string ShownText(SettingId id, const SettingState& state);
