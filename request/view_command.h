#pragma once
// The view on the screen as one `fieldlines render` command line that draws exactly the
// same picture, and the camera that command draws with. Qt-free.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/records.h"
#include "geometry/camera.h"
#include "scene/scene_file.h"

struct ViewDescription {
  std::string scene;  // the scene file's path, absolute
  int32_t width = 0;  // the picture in device pixels
  int32_t height = 0;
  Vector3 pos;  // the camera
  Vector3 forward;
  Vector3 up;
  double viewDistance = 0;  // eye to monitor, metres
  double pixelsPerUnit = 0;
  double step = 0;  // the field's settings as the window holds them
  double power = 0;
  int32_t lines = 0;
  SceneRenderer renderer = SceneRenderer::Discs;
  bool anaglyph = false;
  bool swapEyes = false;
  double eyeDistance = 0;  // metres
  LineColouring colour = LineColouring::Charges;
  // Settings the view changed from the file's; the command names only these.
  std::optional<Integrator> integrator;
  std::optional<Seeding> seeding;
  std::optional<double> bound;  // metres
};

// The arguments after the tool's name, every number written so that it reads back as the
// same double.
std::vector<std::string> RenderArguments(const ViewDescription& view);

// The words as one line a POSIX shell splits back into the same words: a word of other
// characters than letters, digits and _ . / , : = + - @ % is put in single quotes.
std::string ShellLine(const std::vector<std::string>& words);

// "fieldlines render ..." for the view.
std::string RenderCommand(const ViewDescription& view);

// The camera the tool makes of the view's options: position, directions, view distance and
// pixels per metre written over a zero camera, then updated. The windows draw through it,
// so that the picture is the command's to the bit; the first form serves their ticks, which
// need no whole description.
ViewCamera CommandCamera(const Vector3& pos, const Vector3& forward, const Vector3& up,
                         double view_distance, double pixels_per_unit);
ViewCamera CommandCamera(const ViewDescription& view);

// The shortest decimal text that reads back as the same double.
std::string ExactNumber(double value);
