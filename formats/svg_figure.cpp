// The vector figure as SVG 1.1, written by hand: one element per piece, each with its class.

#include <charconv>
#include <cstdio>

#include "formats/vector_figure.h"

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
  if (s == "-0") s = "0";
  out += s;
}

std::string Colour(const RGBQUAD& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.rgbRed, c.rgbGreen, c.rgbBlue);
  return text;
}

}  // namespace

std::string EncodeSvgFigure(const VectorFigure& f) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         std::to_string(f.w) + "\" height=\"" + std::to_string(f.h) + "\" viewBox=\"0 0 " +
         std::to_string(f.w) + " " + std::to_string(f.h) + "\">\n";
  if (f.paper != Paper::Transparent)
    out += "<rect class=\"background\" width=\"100%\" height=\"100%\" fill=\"" +
           std::string(f.paper == Paper::White ? "#ffffff" : "#000000") + "\"/>\n";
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
    Number(out, c.r - c.rimWidth / 2);
    out += "\" fill=\"" + Colour(c.fill) + "\" stroke=\"" + Colour(c.rim) + "\" stroke-width=\"";
    Number(out, c.rimWidth);
    out += "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}
