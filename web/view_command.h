#pragma once
// The page's view written out: as one `fieldlines render` command that draws the picture
// the page shows, and as the URL fragment that brings a copied link back to the same view.
// Numbers are written in the shortest form that reads back as the same double.

#include <cstdint>
#include <optional>
#include <string>

#include "base/records.h"
#include "scene/scene_file.h"

struct PageView {
  std::string scene;  // as the page got it: the ?scene= path or the opened file's name
  int32_t w = 0;      // the picture in device pixels
  int32_t h = 0;
  Vector3 pos;
  Vector3 forward;
  Vector3 up;
  double viewDistance = 0;  // metres
  double ppu = 0;           // pixels per metre
  SceneRenderer renderer = SceneRenderer::Discs;
  bool anaglyph = false;
  bool swapEyes = false;
  double eyeDistance = 0;  // metres
  LineColouring colour = LineColouring::Charges;
  // The field's settings where they differ from the file's.
  std::optional<double> step;
  std::optional<double> power;
  std::optional<int32_t> lines;
};

// The shortest decimal text that reads back as v.
std::string FormatNumber(double v);

// One shell word: the text as it is when it needs no quoting, else in single quotes.
std::string ShellWord(const std::string& text);

// `fieldlines render --scene SCENE --size WxH --pos ... --ppu U ...`.
std::string ViewCommand(const PageView& view);

// The view without the scene and the picture's size, as `key=value` pairs joined by `&`.
std::string ViewFragment(const PageView& view);
