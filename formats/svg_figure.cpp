// The vector figure as SVG 1.1, written by hand: one element per piece, each with its class.

#include <charconv>
#include <cstdio>

#include "formats/vector_figure.h"
#include "raster/paper.h"
#include "scene/scene_trace.h"

namespace {

void Number(std::string& out, double v) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%.3f", v);
  std::string s(text, size_t(n));
  // Trailing zeros and a trailing point say nothing.
  while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
    const bool point = s.back() == '.';
    s.pop_back();
    if (point) break;
  }
  // A small negative value such as -0.0004 prints as -0.000 and is trimmed to -0.
  if (s == "-0") s = "0";
  out += s;
}

// The seven characters and the terminating null fill the buffer exactly. The fourth byte of the
// colour is not written.
std::string Colour(const RGBQUAD& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.rgbRed, c.rgbGreen, c.rgbBlue);
  return text;
}

// Works character by character on the input, so the ampersand of an entity just added is not
// escaped again. Other bytes, those of UTF-8 sequences included, pass through unchanged.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void Attribute(std::string& out, const char* name, double v) {
  out += ' ';
  out += name;
  out += "=\"";
  Number(out, v);
  out += '"';
}

// The overlay's items, each kind in a group of its class; its text as <text> of that class.
void WriteOverlay(std::string& out, const VectorFigure& f) {
  const RGBQUAD ink = InkColour(f.paper);
  // The kind of the group now open, null before the first item. Kinds are compared by their text,
  // and a group lasts as long as neighbouring items share a kind; a kind that comes back later
  // opens a second group.
  const char* open = nullptr;
  int ramps = 0;
  for (const OverlayItem& item : f.overlay.items) {
    if (open == nullptr || std::string(open) != item.kind) {
      if (open) out += "</g>\n";
      open = item.kind;
      out += "<g class=\"" + std::string(open) + "\">\n";
    }
    const std::string colour = Colour(item.ink ? ink : PaperColour(item.colour, f.paper));
    switch (item.shape) {
      case OverlayShape::Text: {
        // Indexed by the anchor's number, so the order here must follow that of the enumerators.
        static constexpr const char* kAnchors[] = {"start", "middle", "end"};
        out += "<text class=\"" + std::string(item.kind) + "\"";
        Attribute(out, "x", item.x);
        Attribute(out, "y", item.y);
        Attribute(out, "font-size", item.size);
        out += " font-family=\"DejaVu Sans\" text-anchor=\"" +
               std::string(kAnchors[int(item.anchor)]) + "\" fill=\"" + colour + "\"";
        // The halo of the raster picture: a stroke of the paper under the glyphs.
        if (f.paper != Paper::Transparent) {
          out += " stroke=\"" + std::string(f.paper == Paper::White ? "#ffffff" : "#000000") +
                 "\" stroke-linejoin=\"round\" paint-order=\"stroke\"";
          // A stroke lies half inside the outline and half outside, so twice the halo's width
          // leaves one halo width showing around the glyphs.
          Attribute(out, "stroke-width", 2 * HaloWidth(item.size));
        }
        out += ">" + Escaped(item.text) + "</text>\n";
        break;
      }
      case OverlayShape::Box:
      case OverlayShape::Ramp: {
        std::string fill = colour;
        // The counter gives each ramp of the figure its own id, strength-ramp-0, strength-ramp-1
        // and so on, so that a fill refers to its own gradient.
        if (item.shape == OverlayShape::Ramp) {
          // The map from the weakest at the bottom to the strongest at the top.
          const std::string id = "strength-ramp-" + std::to_string(ramps++);
          // The gradient runs from y 1, the bottom edge of the rectangle, to y 0, its top, so
          // offset 0 is at the bottom. Nine stops, 0, 0.125 up to 1, sample the colour map, and
          // the viewer blends between them.
          out += "<defs><linearGradient id=\"" + id + "\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
          for (int k = 0; k <= 8; ++k) {
            out += "<stop offset=\"";
            Number(out, k / 8.0);
            out +=
                "\" stop-color=\"" + Colour(PaperColour(StrengthColour(k / 8.0), f.paper)) + "\"/>";
          }
          out += "</linearGradient></defs>\n";
          fill = "url(#" + id + ")";
        } else if (item.clear) {
          // A clear box is filled with the paper's own colour; on transparent paper that is white.
          fill = f.paper == Paper::Black ? "#000000" : "#ffffff";
        }
        out += "<rect";
        Attribute(out, "x", item.x);
        Attribute(out, "y", item.y);
        // The item holds two opposite corners, whereas a rect wants a corner and a size.
        Attribute(out, "width", item.x1 - item.x);
        Attribute(out, "height", item.y1 - item.y);
        out += " fill=\"" + fill + "\"";
        if (item.opacity != 1) Attribute(out, "fill-opacity", item.opacity);
        out += "/>\n";
        break;
      }
      case OverlayShape::Stroke:
        out += "<path d=\"M";
        Number(out, item.x);
        out += ' ';
        Number(out, item.y);
        out += " L";
        Number(out, item.x1);
        out += ' ';
        Number(out, item.y1);
        out += "\" stroke=\"" + colour + "\"";
        Attribute(out, "stroke-width", item.size);
        out += "/>\n";
        break;
      case OverlayShape::Disc:
        out += "<circle";
        Attribute(out, "cx", item.x);
        Attribute(out, "cy", item.y);
        // For a disc x1 is the outer radius, not a corner. The stroke is centred on r, so with x1
        // 10 and size 2 the circle gets r 9 and its rim covers 8 to 10.
        Attribute(out, "r", item.x1 - item.size / 2);
        out += " fill=\"" + colour + "\" stroke=\"" + Colour(PaperColour(kWhite, f.paper)) + "\"";
        Attribute(out, "stroke-width", item.size);
        out += "/>\n";
        break;
    }
  }
  // Closes the last group; with no items none was opened.
  if (open) out += "</g>\n";
}

}  // namespace

// SVG paints later elements over earlier ones, so the order of writing is the order of drawing:
// background, paths, charges, overlay. Transparent paper gets no background element.
std::string EncodeSvgFigure(const VectorFigure& f) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         std::to_string(f.w) + "\" height=\"" + std::to_string(f.h) + "\" viewBox=\"0 0 " +
         std::to_string(f.w) + " " + std::to_string(f.h) + "\">\n";
  if (f.paper != Paper::Transparent)
    out += "<rect class=\"background\" width=\"100%\" height=\"100%\" fill=\"" +
           std::string(f.paper == Paper::White ? "#ffffff" : "#000000") + "\"/>\n";
  // The paths inherit no fill and round caps and joins from this group; a closed path sets its own
  // fill and has no stroke.
  out += "<g fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  for (const FigurePath& p : f.paths) {
    out += "<path class=\"" + std::string(p.kind) + "\" d=\"";
    for (size_t k = 0; k < p.points.size(); ++k) {
      out += k == 0 ? "M" : " L";
      Number(out, p.points[k].first);
      out += ' ';
      Number(out, p.points[k].second);
    }
    if (p.closed) {
      out += " Z\" fill=\"" + Colour(p.colour) + "\"/>\n";
    } else {
      out += "\" stroke=\"" + Colour(p.colour) + "\" stroke-width=\"";
      Number(out, p.width);
      out += "\"/>\n";
    }
  }
  out += "</g>\n";
  for (const FigureCircle& c : f.charges) {
    out += "<circle class=\"charge\" cx=\"";
    Number(out, c.x);
    out += "\" cy=\"";
    Number(out, c.y);
    out += "\" r=\"";
    // As with the overlay's discs, r is taken in by half the rim: c.r 10 and a rim of 1.5 give
    // 9.25, and the outer edge stays at 10.
    Number(out, c.r - c.rimWidth / 2);
    out += "\" fill=\"" + Colour(c.fill) + "\" stroke=\"" + Colour(c.rim) + "\" stroke-width=\"";
    Number(out, c.rimWidth);
    out += "\"/>\n";
  }
  if (!f.overlay.items.empty()) {
    // Butt caps end a stroke at its end points; round ones would lengthen it by half its width at
    // both ends.
    out += "<g stroke-linecap=\"butt\">\n";
    WriteOverlay(out, f);
    out += "</g>\n";
  }
  out += "</svg>\n";
  return out;
}
