#pragma once
// What a teaching picture writes over its scene: each charge's strength beside its disc, the
// scene's title, a legend of the colours, the colour bar of colour by strength and a scale
// bar of a round length. The overlay is laid out once, in the units of the vector figures
// (pixel x, y covers x to x + 1, y to y + 1), as text, boxes, strokes, discs and the
// colour map's ramp; the raster picture, the SVG and the PDF each draw that one layout.

#include <cstdint>
#include <string>
#include <vector>

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/image.h"
#include "raster/teaching_picture.h"
#include "scene/contours.h"
#include "scene/scene_trace.h"

enum class OverlayShape { Text, Box, Stroke, Disc, Ramp };
enum class TextAnchor { Start, Middle, End };

struct OverlayItem {
  OverlayShape shape = OverlayShape::Text;
  const char* kind = "label";  // label, title, legend, colour-bar or scale-bar
  // Text: the anchor point on the baseline. Box, Ramp: the corners x, y and x1, y1 (the
  // ramp runs from the weakest at y1 to the strongest at y). Stroke: its ends. Disc: the
  // centre, radius x1.
  double x = 0, y = 0, x1 = 0, y1 = 0;
  double size = 0;  // Text: the em in units; Stroke: its width; Disc: the rim's width
  TextAnchor anchor = TextAnchor::Start;
  std::string text;    // UTF-8
  RGBQUAD colour;      // as drawn on black; the paper's colours apply as to the lines
  bool ink = false;    // drawn in the paper's ink colour in place of colour
  bool clear = false;  // Box: fades what lies under it towards the paper by opacity
  // Text is drawn over a halo of HaloWidth that fades what lies under it likewise.
  double opacity = 1;
};

struct Overlay {
  std::vector<OverlayItem> items;  // in drawing order, grouped by kind
};

// The width in units of the halo in the paper's colour round the text of a size.
double HaloWidth(double size);

// Text on the paper: light on black, dark on white and on no paper.
RGBQUAD InkColour(Paper paper);

// A charge's strength as its label says it: "+2", "−1" (U+2212), "+0.5".
std::string ChargeText(double q);

// A length in metres as the scale bar says it: "5 cm", "1 m", "200 µm".
std::string LengthText(double metres);

// The round length nearest to metres among 1, 2 and 5 times a power of ten.
double RoundLength(double metres);

// The pixels one metre at p spans across the picture, through the camera; 0 when p is
// behind the eye.
double PixelsPerMetreAt(const ViewCamera& cam, const Vector3& p);

// The overlay that teaching asks for. A charge's label goes beside its disc on the side
// where the fewest of the picture's line and contour points would lie under it (right
// first, then the other seven directions); equipotentials are named in the legend.
Overlay MakeOverlay(const Trace& scene, const std::vector<Equipotential>& contours,
                    const ChargeArray& charges, const ViewCamera& cam,
                    const TeachingStyle& teaching, int32_t w, int32_t h);

// Draws the overlay over view; white: every colour white, for the picture's coverage.
void DrawOverlay(const Image& view, const Overlay& overlay, Paper paper, bool white);
