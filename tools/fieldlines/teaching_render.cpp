#include "tools/fieldlines/teaching_render.h"

#include "formats/picture_formats.h"
#include "formats/teaching_points.h"
#include "formats/vector_figure.h"
#include "raster/teaching_picture.h"
#include "request/plane_view.h"

namespace {

std::vector<Equipotential> Contours(const ToolRequest& request, const SceneJob& job,
                                    const TracedScene& scene) {
  if (job.setup.field.equipotentials <= 0) return {};
  return TraceEquipotentials(job.setup,
                             ContourSquareOf(job.setup, scene, request.width, request.height));
}

}  // namespace

bool NeedsTeachingRender(const ToolRequest& request, const SceneJob& job) {
  return job.framePlane || job.setup.field.equipotentials > 0 || job.teaching.arrows ||
         job.teaching.paper != Paper::Black || request.format == OutputFormat::Svg ||
         request.format == OutputFormat::Pdf;
}

std::string TeachingRender(const ToolRequest& request, const SceneJob& job,
                           const TracedScene& scene) {
  const int32_t w = request.width, h = request.height;
  ViewCamera cam = job.camera;
  if (job.framePlane) FramePlaneCamera(job.setup, scene, w, h, cam);
  const std::vector<Equipotential> contours = Contours(request, job, scene);
  if (request.format == OutputFormat::Svg || request.format == OutputFormat::Pdf) {
    const VectorFigure figure =
        MakeVectorFigure(scene, contours, job.setup.charges, cam, job.teaching, w, h);
    return request.format == OutputFormat::Svg ? EncodeSvgFigure(figure) : EncodePdfFigure(figure);
  }
  ImageBuffer picture = MakeImageBuffer(w, h), scratch;
  RenderState state;
  DrawTeachingPicture(picture.View(), scene, contours, job.setup.charges, cam, job.style,
                      job.teaching, state, scratch);
  if (request.format == OutputFormat::Raw) return EncodeRawPicture(picture.View());
  return job.teaching.paper == Paper::Transparent ? EncodePngPictureWithAlpha(picture.View())
                                                  : EncodePngPicture(picture.View());
}

bool NeedsTeachingTrace(const ToolRequest& request, const SceneJob& job) {
  return request.format != OutputFormat::Raw && NeedsTeachingPoints(job.setup);
}

std::string TeachingTrace(const ToolRequest& request, const SceneJob& job,
                          const TracedScene& scene) {
  const std::vector<Equipotential> contours = Contours(request, job, scene);
  return request.format == OutputFormat::Csv ? EncodeCsvTeachingScene(job.setup, scene, contours)
                                             : EncodePlyTeachingScene(job.setup, scene, contours);
}
