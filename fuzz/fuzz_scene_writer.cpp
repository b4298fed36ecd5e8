// Fuzzes the scene writer: any bytes as the text of a scene file. A text that reads as a
// scene comes back byte for byte when the scene is unchanged, and the scene written clean
// reads back as itself. An edit of the text is written, or refused for a layout the writer
// cannot edit, never for a text that would read back otherwise (the writer reads back all
// it writes).

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "scene/scene_file.h"
#include "scene/scene_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SceneResult result = ParseSceneText(text, "fuzz.toml");
  if (!std::holds_alternative<Scene>(result)) return 0;
  Scene scene = std::get<Scene>(result);

  SceneWriteResult same = WriteSceneText(scene, text, "fuzz.toml");
  CHECK(std::holds_alternative<std::string>(same));
  CHECK(std::get<std::string>(same) == text);
  CHECK(std::holds_alternative<std::string>(WriteSceneText(scene, "", "fuzz.toml")));

  // Edits: fewer lines, a bound, the last of several charges out, a charge far away in,
  // the view placed or not, another renderer.
  scene.field.lines = scene.field.lines / 2 + 1;
  scene.field.bound = std::isinf(scene.field.bound) ? 3.0 : std::numeric_limits<double>::infinity();
  if (scene.charges.size() > 1) scene.charges.pop_back();
  if (size % 2) scene.charges.insert(scene.charges.begin(), {{-9e5, 0.5, 0.25}, -1.5, kWhite});
  scene.view.placed = !scene.view.placed;
  scene.view.pos = scene.view.forward = scene.view.up = {};
  scene.view.forward.x = scene.view.up.z = 1;
  scene.view.renderer = SceneRenderer::Pixels;
  if (SceneProblem(scene)) return 0;
  SceneWriteResult edited = WriteSceneText(scene, text, "fuzz.toml");
  // What the writer cannot edit in place it refuses as such: it never writes a text that
  // reads otherwise.
  if (const auto* e = std::get_if<SceneWriteError>(&edited))
    CHECK(e->message.find("the text written") == std::string::npos);
  return 0;
}
