/*
 * Decides whether a request needs the teaching outputs and makes them as encoded bytes from a
 * trace that is already done. Both the picture and the point lists first trace the equipotentials,
 * on a square that depends on the scene, the trace and the picture's size. For a picture, the
 * camera and the strength range are then settled before anything is drawn, and the format chooses
 * between a vector figure and pixels.
 */
#include "tools/fieldlines/teaching_render.h"

#include "formats/picture_formats.h"
#include "formats/teaching_points.h"
#include "formats/vector_figure.h"
#include "raster/teaching_picture.h"
#include "request/framing.h"

namespace {

std::vector<Equipotential> Contours(const ToolRequest& request, const TraceJob& job,
                                    const Trace& scene) {
  // With no equipotentials asked for, the empty list goes through the same drawing and encoding
  // calls.
  if (job.scene.field.equipotentials <= 0) return {};
  return TraceEquipotentials(job.scene,
                             ContourSquareOf(job.scene, scene, request.width, request.height));
}

}  // namespace

bool NeedsTeachingRender(const ToolRequest& request, const TraceJob& job) {
  return (job.frameStart && job.scene.field.seeding == Seeding::Plane) ||
         AsksForTeachingPicture(job.scene) || request.format == OutputFormat::Svg ||
         request.format == OutputFormat::Pdf;
}

std::string TeachingRender(const ToolRequest& request, const TraceJob& job, const Trace& scene) {
  const int32_t w = request.width, h = request.height;
  ViewCamera cam = job.camera;
  // cam is a copy, so the framing taken from the trace leaves the job's own camera as it was.
  if (job.frameStart) FrameStartCamera(job.scene, scene, w, h, cam);
  const std::vector<Equipotential> contours = Contours(request, job, scene);
  TeachingStyle teaching = job.teaching;
  // The range must be known before drawing, and is looked for only when a colour bar shows
  // strengths.
  if (teaching.colourBar && teaching.strengthColours)
    StrengthRange(scene, teaching.strengthLow, teaching.strengthHigh);
  if (request.format == OutputFormat::Svg || request.format == OutputFormat::Pdf) {
    const VectorFigure figure =
        MakeVectorFigure(scene, contours, job.scene.charges, cam, teaching, w, h);
    return request.format == OutputFormat::Svg ? EncodeSvgFigure(figure) : EncodePdfFigure(figure);
  }
  ImageBuffer picture = MakeImageBuffer(w, h), scratch;
  RenderState state;
  DrawTeachingPicture(picture.View(), scene, contours, job.scene.charges, cam, job.style, teaching,
                      state, scratch);
  if (request.format == OutputFormat::Raw) return EncodeRawPicture(picture.View());
  // Only transparent paper needs the alpha channel in the PNG.
  return teaching.paper == Paper::Transparent ? EncodePngPictureWithAlpha(picture.View())
                                              : EncodePngPicture(picture.View());
}

bool NeedsTeachingTrace(const ToolRequest& request, const TraceJob& job) {
  return request.format != OutputFormat::Raw && NeedsTeachingPoints(job.scene);
}

std::string TeachingTrace(const ToolRequest& request, const TraceJob& job, const Trace& scene) {
  const std::vector<Equipotential> contours = Contours(request, job, scene);
  return request.format == OutputFormat::Csv ? EncodeCsvTeachingScene(job.scene, scene, contours)
                                             : EncodePlyTeachingScene(job.scene, scene, contours);
}
