/*
 * Turns a scene and its settings into a TraceJob. For a scene file, the options that are set are
 * written over the scene, the result is checked as a whole, and then the camera, style and
 * teaching picture are derived from it; a problem comes back as a string in place of the job. A
 * program's job skips the merging and checking and takes its camera as given.
 */
#include "request/trace_request.h"

#include <cmath>

#include "program_table/start_state.h"
#include "scene/tracer.h"

double DefaultSceneViewDistance() { return StartupSettingsFor(kFlyviewA).ViewDistance; }
double DefaultSceneEyeDistance() { return StartupSettingsFor(kStereoview).EyeDistance; }

std::variant<TraceJob, std::string> MakeTraceJob(const TraceRequest& request, Scene setup) {
  const SceneSettings& o = request.scene;
  FieldSettings& f = setup.field;
  // An option left unset keeps the file's value, here and for the view below.
  if (o.step) f.step = *o.step;
  if (o.power) f.power = *o.power;
  if (o.bound) f.bound = *o.bound;
  if (o.integrator) f.integrator = *o.integrator;
  if (o.seeding) f.seeding = *o.seeding;
  if (o.lines) f.lines = *o.lines;
  if (o.colour) f.colour = *o.colour;

  StartView& v = setup.view;
  if (o.pos) v.pos = *o.pos;
  if (o.forward) v.forward = *o.forward;
  // Must follow pos and forward: it is measured from the final position and wins over a given
  // forward. From 1,0,0 a look-at of 4,0,0 gives the forward 3,0,0.
  if (o.lookAt) v.forward = {o.lookAt->x - v.pos.x, o.lookAt->y - v.pos.y, o.lookAt->z - v.pos.z};
  if (o.up) v.up = *o.up;
  if (o.viewDistance) v.viewDistance = *o.viewDistance;
  if (o.eyeDistance) v.eyeDistance = *o.eyeDistance;
  if (o.renderer) v.renderer = *o.renderer;
  if (o.anaglyph) v.anaglyph = *o.anaglyph;
  if (o.arrows) v.arrows = *o.arrows;
  if (o.background) v.background = *o.background;
  if (o.labels) v.labels = *o.labels;
  if (o.title) v.title = *o.title;
  if (o.legend) v.legend = *o.legend;
  if (o.colourBar) v.colourBar = *o.colourBar;
  if (o.scaleBar) v.scaleBar = *o.scaleBar;

  // The rules of the file, now over the values given on the command line too.
  if (const std::optional<std::string> problem = SceneProblem(setup))
    return request.sceneFile + " with the options given: " + *problem;

  TraceJob job;
  ViewCamera& cam = job.camera;
  cam.Position = v.pos;
  cam.Forward = v.forward;
  cam.Up = v.up;
  cam.ViewDistance = v.viewDistance ? *v.viewDistance : DefaultSceneViewDistance();
  cam.PixelsPerUnit = request.pixelsPerUnit;
  CameraUpdate(cam);
  if (request.viewPicture) {
    // CameraUpdate has just derived Right; a zero or non-finite one means that forward and up span
    // no view.
    const Vector3& r = cam.Right;
    if (!(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z)) ||
        (r.x == 0 && r.y == 0 && r.z == 0))
      return std::string(o.lookAt
                             ? "--look-at must not be the position, and up must not point at it"
                             : "the view's forward must not be 0,0,0 and up must not be "
                               "parallel to it");
  }
  job.style.renderer = v.renderer;
  job.style.anaglyph = v.anaglyph;
  job.style.eyeDistance = v.eyeDistance ? *v.eyeDistance : DefaultSceneEyeDistance();
  job.style.swapEyes = o.swapEyes;
  job.teaching = TeachingStyleOf(setup, setup.field.colour);
  // Giving any one of these, or a placed view in the file, turns the automatic framing off.
  job.frameStart = !v.placed && !o.pos && !o.forward && !o.lookAt && !o.up;
  // Has to stay after the last use of setup and of v, which refers into it.
  job.scene = std::move(setup);
  return job;
}

TeachingStyle TeachingStyleOf(const Scene& scene, LineColouring colouring) {
  const StartView& v = scene.view;
  TeachingStyle teaching;
  teaching.arrows = v.arrows;
  teaching.paper = v.background;
  teaching.againstField = TracesFromNegative(scene.charges);
  teaching.labels = v.labels;
  if (v.title) teaching.title = scene.name;
  teaching.legend = v.legend;
  teaching.scaleBar = v.scaleBar;
  teaching.strengthColours = colouring == LineColouring::Strength;
  // An explicit choice wins either way; only an unset one follows the colouring.
  teaching.colourBar = v.colourBar.value_or(teaching.strengthColours);
  return teaching;
}

bool AsksForTeachingPicture(const Scene& scene) {
  const StartView& v = scene.view;
  return scene.field.equipotentials > 0 || v.arrows || v.background != Paper::Black || v.labels ||
         v.title || v.legend || v.scaleBar || v.colourBar.value_or(false);
}

// teaching and frameStart keep their defaults, so the picture is plain on black and the given
// camera is not reframed.
TraceJob MakeProgramJob(const ProgramVariant& program, double step, double power,
                        const ViewCamera& camera, double eyeDistance) {
  TraceJob job;
  job.scene = SceneOfProgram(program, step, power);
  job.camera = camera;
  job.style = PictureStyleOfProgram(program, eyeDistance);
  // Only the address is kept, so program must outlive the job.
  job.program = &program;
  return job;
}
