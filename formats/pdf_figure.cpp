// The vector figure as PDF, drawn through cairo: one unit a point, the figure's w x h.

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

#include "formats/vector_figure.h"
#include "raster/paper.h"
#include "raster/text.h"
#include "scene/scene_trace.h"

namespace {

// Cairo hands the document over in pieces, in order, so each call adds to the string behind
// closure, the out of EncodePdfFigure. That string must outlive the surface's last write.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Scales bytes of 0 to 255 to cairo's 0 to 1, so 51 becomes 0.2. The source is opaque: the fourth
// byte is not used.
void Source(cairo_t* cr, const RGBQUAD& c) {
  cairo_set_source_rgb(cr, c.rgbRed / 255.0, c.rgbGreen / 255.0, c.rgbBlue / 255.0);
}

// The one font of the raster text, read once from its file by FreeType and kept for the
// life of the process (cairo's caches may hold it); null when it cannot be read.
cairo_font_face_t* TextFontFace() {
  static cairo_font_face_t* face = nullptr;
  static std::once_flag once;
  // A failed load is not tried again: face stays null for later calls too, and DrawOverlay then
  // keeps cairo's default font.
  std::call_once(once, [] {
    FT_Library library = nullptr;
    FT_Face ft_face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    if (FT_New_Face(library, kTextFontPath, 0, &ft_face) != 0) return;
    face = cairo_ft_font_face_create_for_ft_face(ft_face, 0);
  });
  return face;
}

// The overlay: text in DejaVu Sans through cairo's text, the shapes as paths.
void DrawOverlay(cairo_t* cr, const VectorFigure& f) {
  const RGBQUAD ink = InkColour(f.paper);
  cairo_font_face_t* face = TextFontFace();
  if (face != nullptr) cairo_set_font_face(cr, face);
  // The caller left round caps set; with butt caps an overlay stroke ends exactly at its end
  // points.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (const OverlayItem& item : f.overlay.items) {
    Source(cr, item.ink ? ink : PaperColour(item.colour, f.paper));
    switch (item.shape) {
      case OverlayShape::Text: {
        cairo_set_font_size(cr, item.size);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, item.text.c_str(), &extents);
        // An advance of 40 moves the text left by 0, 20 or 40, so that its start, middle or end
        // falls on item.x.
        const double shift = item.anchor == TextAnchor::Start    ? 0
                             : item.anchor == TextAnchor::Middle ? extents.x_advance / 2
                                                                 : extents.x_advance;
        // The halo of the raster picture: the glyphs' outline stroked in the paper, then
        // the text itself over it.
        if (f.paper != Paper::Transparent) {
          const double shade = f.paper == Paper::White ? 1 : 0;
          cairo_move_to(cr, item.x - shift, item.y);
          cairo_text_path(cr, item.text.c_str());
          cairo_set_source_rgb(cr, shade, shade, shade);
          // A stroke is centred on the outline, so twice the halo's width leaves one width outside
          // the glyphs; the text drawn next covers the inner half.
          cairo_set_line_width(cr, 2 * HaloWidth(item.size));
          cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
          cairo_stroke(cr);
          Source(cr, ink);
        }
        cairo_move_to(cr, item.x - shift, item.y);
        cairo_show_text(cr, item.text.c_str());
        // Showing text leaves a current point behind it, which is dropped here so that the next
        // shape's path starts empty.
        cairo_new_path(cr);
        break;
      }
      case OverlayShape::Box:
        // A clear box replaces the source set above with the paper's shade at its own opacity;
        // transparent paper counts as white here.
        if (item.clear) {
          const double shade = f.paper == Paper::Black ? 0 : 1;
          cairo_set_source_rgba(cr, shade, shade, shade, item.opacity);
        }
        cairo_rectangle(cr, item.x, item.y, item.x1 - item.x, item.y1 - item.y);
        cairo_fill(cr);
        break;
      case OverlayShape::Ramp: {
        // Offset 0 lies at y1 and offset 1 at y, so strength grows from y1 towards y.
        cairo_pattern_t* ramp = cairo_pattern_create_linear(0, item.y1, 0, item.y);
        for (int k = 0; k <= 8; ++k) {
          const RGBQUAD c = PaperColour(StrengthColour(k / 8.0), f.paper);
          cairo_pattern_add_color_stop_rgb(ramp, k / 8.0, c.rgbRed / 255.0, c.rgbGreen / 255.0,
                                           c.rgbBlue / 255.0);
        }
        cairo_set_source(cr, ramp);
        cairo_rectangle(cr, item.x, item.y, item.x1 - item.x, item.y1 - item.y);
        cairo_fill(cr);
        // Drops only this function's reference; the context holds its own while the pattern is its
        // source.
        cairo_pattern_destroy(ramp);
        break;
      }
      case OverlayShape::Stroke:
        cairo_move_to(cr, item.x, item.y);
        cairo_line_to(cr, item.x1, item.y1);
        cairo_set_line_width(cr, item.size);
        cairo_stroke(cr);
        break;
      case OverlayShape::Disc:
        cairo_new_sub_path(cr);
        // x1 serves as the outer radius: with x1 10 and size 2 the path has radius 9, and its rim
        // covers 8 to 10.
        cairo_arc(cr, item.x, item.y, item.x1 - item.size / 2, 0, 2 * 3.14159265358979323846);
        cairo_fill_preserve(cr);
        Source(cr, PaperColour(kWhite, f.paper));
        cairo_set_line_width(cr, item.size);
        cairo_stroke(cr);
        break;
    }
  }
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
    // The first point starts the path and the others extend it; a path without points adds
    // nothing.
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
  // Drawn after the paths, so the circles cover line ends beneath them. The radius is reduced by
  // half the rim, which keeps the rim's outer edge at r.
  for (const FigureCircle& c : f.charges) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, c.r - c.rimWidth / 2, 0, 2 * 3.14159265358979323846);
    Source(cr, c.fill);
    cairo_fill_preserve(cr);
    Source(cr, c.rim);
    cairo_set_line_width(cr, c.rimWidth);
    cairo_stroke(cr);
  }
  DrawOverlay(cr, f);
  cairo_destroy(cr);
  // Finishing writes out the rest of the document through Append, so the status is read only
  // afterwards, and out is complete only then.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  // An empty string tells the caller that cairo failed; a partial document is not returned.
  return ok ? out : std::string();
}
