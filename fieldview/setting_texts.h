#pragma once
// The settings panel's texts, one row a setting: its key in a scene file, the label over its
// slider and the tooltip that says what it does to the picture. Qt-free, so that any front
// end can show the same words.

#include <iterator>

struct SettingText {
  const char* key;      // the scene file's key ([field] or [view])
  const char* label;    // over the slider, with its unit
  const char* tooltip;  // what a change does to the picture
};

enum class SettingRow { Step, Power, Lines, ViewDistance, EyeDistance };

inline constexpr SettingText kSettingTexts[] = {
    {"step", "Step (m)",
     "The tracer's step along a line: smaller is smoother and slower. Changing it traces the "
     "lines again."},
    {"power", "Power",
     "The field falls off as 1/r^power: 2 is Coulomb's law. Changing it traces the lines "
     "again."},
    {"lines", "Lines per unit charge",
     "How many lines leave each unit of charge: more lines fill the picture more densely and "
     "take longer to trace."},
    {"view_distance", "Eye to monitor (m)",
     "The distance from your eye to the screen: larger narrows the view, like a longer lens."},
    {"eye_distance", "Eye distance (m)",
     "The distance between the anaglyph's two eyes: larger deepens the 3D. Only the anaglyph "
     "shows it."},
};

inline constexpr int kSettingCount = int(std::size(kSettingTexts));

constexpr const SettingText& SettingTextOf(SettingRow row) { return kSettingTexts[int(row)]; }
