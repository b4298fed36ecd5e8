// The vector figure as PDF, drawn through cairo: one unit a point, the figure's w x h.

#include <cairo-pdf.h>
#include <cairo.h>

#include "formats/vector_figure.h"

namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void Source(cairo_t* cr, const RGBQUAD& c) {
  cairo_set_source_rgb(cr, c.rgbRed / 255.0, c.rgbGreen / 255.0, c.rgbBlue / 255.0);
}

}  // namespace

std::string EncodePdfFigure(const VectorFigure& f) {
  std::string out;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &out, f.w, f.h);
  cairo_t* cr = cairo_create(surface);
  if (f.paper != Paper::Transparent) {
    const double shade = f.paper == Paper::White ? 1 : 0;
    cairo_set_source_rgb(cr, shade, shade, shade);
    cairo_paint(cr);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const FigurePath& p : f.paths) {
    for (size_t k = 0; k < p.points.size(); ++k)
      (k == 0 ? cairo_move_to : cairo_line_to)(cr, p.points[k].first, p.points[k].second);
    Source(cr, p.colour);
    if (p.closed) {
      cairo_close_path(cr);
      cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, p.width);
      cairo_stroke(cr);
    }
  }
  for (const FigureCircle& c : f.charges) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, c.r - c.rimWidth / 2, 0, 2 * 3.14159265358979323846);
    Source(cr, c.fill);
    cairo_fill_preserve(cr);
    Source(cr, c.rim);
    cairo_set_line_width(cr, c.rimWidth);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? out : std::string();
}
