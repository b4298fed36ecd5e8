/*
 * Pairs the text of an input with the text of its effect, in one constant array fixed at compile
 * time.
 */
#pragma once
// Every key and mouse action of the explorer, as the Keys window lists them.

struct KeyAction {
  // Text to read, not a key sequence to parse: one string can name several keys, such as 1 2 3 4,
  // or a mouse action.
  const char* keys;
  const char* action;
};

// Being inline, the array is one object however many sources include it. Its rows are only text:
// changing one binds no key.
inline constexpr KeyAction kKeyActions[] = {
    {"Mouse (flying)", "turn: the pointer is held on the picture, 1/1000 radian per pixel"},
    {"Up / Down", "fly forward / back while held"},
    {"Left / Right", "fly left / right"},
    {"Shift / Ctrl", "fly up / down"},
    {"Esc", "pause or resume the flight; paused, the pointer is free"},
    {"Left drag", "turn the camera"},
    {"Right drag", "circle about the pressed point to move along the ray through it"},
    {"Wheel, + / -", "double / halve the flight speed"},
    {"1 2 3 4", "renderer: discs, discs blended, pixels, pixels nearest"},
    {"A", "anaglyph (red left, cyan right); View > Swap eyes"},
    {"C", "colour by field strength"},
    {"Home", "camera back to the scene's start view"},
    {"F11", "full screen"},
    {"F1", "this table (Help > Keys); Help > About fieldview"},
    {"Ctrl+O", "open a scene file (or drop a .toml on the window)"},
    {"F5", "reload the scene file"},
    {"Ctrl+S", "save the picture (PNG at the window's size or a size typed in)"},
    {"Ctrl+E", "export the points (PLY or CSV)"},
    {"Ctrl+R", "start / stop recording the flight (CSV, one row per tick)"},
    {"Ctrl+C", "copy the view as a fieldlines render command"},
    {"Ctrl+Shift+C", "copy the picture"},
    {"Ctrl+Q", "quit"},
};
