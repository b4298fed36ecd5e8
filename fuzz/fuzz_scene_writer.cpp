// Fuzzes the scene writer: any bytes as the text of a scene file. A text that reads as a
// scene comes back byte for byte when the scene is unchanged, and the scene written clean
// reads back as itself. An edit (fewer lines, the last of several charges taken out, the
// renderer changed) is written or refused, never a text that reads otherwise: the writer
// reads back all it writes.

#include <cstdint>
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

  scene.field.lines = scene.field.lines / 2 + 1;
  if (scene.charges.size() > 1) scene.charges.pop_back();
  scene.view.renderer = SceneRenderer::Pixels;
  if (SceneProblem(scene)) return 0;
  (void)WriteSceneText(scene, text, "fuzz.toml");
  return 0;
}
