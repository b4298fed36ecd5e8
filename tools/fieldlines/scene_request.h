#pragma once
// A request on a scene file made whole: the file's scene with the command line's settings
// written over it, and for render the camera and the picture's style.

#include <string>
#include <variant>

#include "geometry/camera.h"
#include "raster/scene_picture.h"
#include "scene/scene_file.h"
#include "tools/fieldlines/options.h"

struct SceneJob {
  SceneSetup setup;         // what is traced
  ViewCamera camera;        // render: the start camera, updated
  ScenePictureStyle style;  // render
};

// The start values where neither the file nor the command line gives one: the view
// distance of flyview-a and the eye distance of stereoview after their start-up.
double DefaultSceneViewDistance();
double DefaultSceneEyeDistance();

// The job, or one line saying what is wrong (the file is named in it).
std::variant<SceneJob, std::string> MakeSceneJob(const ToolRequest& request, SceneSetup setup);

// The middle of the charges (the mean of their positions), and the largest distance of a
// charge from it.
Vector3 ChargesCentre(const ChargeArray& charges);
double ChargesExtent(const ChargeArray& charges, const Vector3& centre);
