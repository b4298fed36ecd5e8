#pragma once
// A request on a scene made whole: the file's scene with the command line's settings written
// over it, or a program's scene with its settings, and for render the camera and the
// picture's style. The tool makes the request of its options, fieldview and the web page of
// the view's command.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/records.h"
#include "geometry/camera.h"
#include "program_table/program_table.h"
#include "raster/scene_picture.h"
#include "raster/teaching_picture.h"
#include "scene/scene_file.h"

// What the command line sets for a scene file, over the file's own values.
struct SceneSettings {
  std::optional<double> step;  // metres
  std::optional<double> power;
  std::optional<double> bound;  // metres
  std::optional<Integrator> integrator;
  std::optional<Seeding> seeding;
  std::optional<int32_t> lines;
  std::optional<LineColouring> colour;
  // render only.
  std::optional<Vector3> pos, forward, up, lookAt;
  std::optional<double> viewDistance, eyeDistance;
  std::optional<SceneRenderer> renderer;
  std::optional<bool> anaglyph;
  bool swapEyes = false;
  std::optional<bool> arrows;
  std::optional<Paper> background;
  std::optional<bool> labels, title, legend, colourBar, scaleBar;
};

// The settings of a request on a scene file.
struct TraceRequest {
  std::string sceneFile;  // the file, named in a refusal
  SceneSettings scene;
  double pixelsPerUnit = 0;  // render
  // render of the one picture of the view (no flight): the camera must have a right
  // direction.
  bool viewPicture = false;
};

struct TraceJob {
  Scene scene;              // what is traced
  ViewCamera camera;        // render: the start camera, updated
  ScenePictureStyle style;  // render
  // The program whose scene this is, whose own forms the points, warnings and report take;
  // null for a scene file.
  const ProgramVariant* program = nullptr;
  // render: arrows, paper, the overlay (the strength range is the trace's, set once it is
  // traced); the lines' direction
  TeachingStyle teaching;
  // No place for the eye in the file or on the command line: the camera is framed once the
  // lines are traced (FrameStartCamera: square-on to a plane scene, else along +x).
  bool frameStart = false;
};

// The start values where neither the file nor the command line gives one: the view
// distance of flyview-a and the eye distance of stereoview after their start-up.
double DefaultSceneViewDistance();
double DefaultSceneEyeDistance();

// The job, or one line saying what is wrong (the file is named in it).
std::variant<TraceJob, std::string> MakeTraceJob(const TraceRequest& request, Scene setup);

// The job of a program's scene built with step and power (SceneOfProgram), drawn through
// camera (updated) as the program draws (PictureStyleOfProgram). The values are the
// program's own ranges, checked by the front end.
// What the picture for handing out shows of a scene, from its view's keys, its lines
// coloured by colouring (the colour bar is on by default with colour by strength).
TeachingStyle TeachingStyleOf(const Scene& scene, LineColouring colouring);
// Whether the scene's picture is one for handing out: it asks for more than the cloud and
// its discs (a colour bar only when asked for in so many words). The tool and the explorer
// draw the teaching picture for such a scene.
bool AsksForTeachingPicture(const Scene& scene);

TraceJob MakeProgramJob(const ProgramVariant& program, double step, double power,
                        const ViewCamera& camera, double eyeDistance);
