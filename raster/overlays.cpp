/*
 * Lays out the annotations of a field picture as a list of shapes and texts, then blends that list
 * into an image. MakeOverlay runs the placing passes, which append to the overlay's items, and
 * DrawOverlay paints the items in list order, so a later item covers an earlier one. Sizes follow
 * from one text size taken from the picture's shorter side. Positions are in units where a pixel's
 * centre lies at x + 0.5; text and strokes are shifted by half a unit when drawn. Items marked as
 * ink get their colour only at drawing, from the paper.
 */
#include "raster/overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "raster/charge_discs.h"
#include "raster/paper.h"
#include "raster/strokes.h"
#include "raster/text.h"
#include "scene/scene_trace.h"

namespace {

constexpr const char* kMinus = "\u2212";
// Dividing a natural logarithm by this gives the base-ten one that the colour bar is numbered in.
constexpr double kLn10 = 2.302585092994045684;

// The text's size for a picture of w x h: a fortieth of the shorter side, at least 11.
double TextSize(int32_t w, int32_t h) { return std::max(11.0, std::min(w, h) / 40.0); }

// Keeps digits significant digits and drops trailing zeros: with 3 digits 2.50 gives "2.5", while
// 1234 gives "1.23e+03", because %g turns to an exponent once the whole part needs more digits
// than asked for.
std::string Trimmed(double v, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

// A number with U+2212 for its minus.
std::string Signed(const std::string& text) {
  return !text.empty() && text[0] == '-' ? kMinus + text.substr(1) : text;
}

// The y given is the baseline, and the ink flag leaves the colour to DrawOverlay.
OverlayItem Text(const char* kind, double x, double y, double size, TextAnchor anchor,
                 std::string text) {
  OverlayItem t;
  t.shape = OverlayShape::Text;
  t.kind = kind;
  t.x = x, t.y = y, t.size = size, t.anchor = anchor, t.text = std::move(text);
  t.ink = true;
  return t;
}

// Takes the top left corner, then the bottom right one. The legend's panel and the colour ramp
// start from this box and clear ink again.
OverlayItem Box(const char* kind, double x, double y, double x1, double y1) {
  OverlayItem b;
  b.shape = OverlayShape::Box;
  b.kind = kind;
  b.x = x, b.y = y, b.x1 = x1, b.y1 = y1;
  b.ink = true;
  return b;
}

// The item's size field carries the line's width here. The colour is the item's own; the colour
// bar's ticks set ink afterwards to follow the paper instead.
OverlayItem Stroke(const char* kind, double x, double y, double x1, double y1, double width,
                   RGBQUAD colour) {
  OverlayItem s;
  s.shape = OverlayShape::Stroke;
  s.kind = kind;
  s.x = x, s.y = y, s.x1 = x1, s.y1 = y1, s.size = width, s.colour = colour;
  return s;
}

// Turns the anchor into the text's left end: a text 40 wide at x = 100 starts at 100, 80 or 60 for
// Start, Middle or End.
double LeftOf(const OverlayItem& t) {
  const double width = TextWidth(t.text, t.size);
  switch (t.anchor) {
    case TextAnchor::Start: return t.x;
    case TextAnchor::Middle: return t.x - width / 2;
    case TextAnchor::End: return t.x - width;
  }
  return t.x;
}

// How many of the picture's points fall in each cell of kCell x kCell pixels.
constexpr int32_t kCell = 4;

// A row-major grid filled once per overlay, so that trying a label position costs a few cell sums
// instead of a pass over all the points.
struct Occupancy {
  int32_t cols = 0, rows = 0;
  std::vector<int32_t> count;

  // The points in the cells that a box (units) touches.
  int64_t In(double x0, double y0, double x1, double y1) const {
    // Whole cells are counted, so the box is in effect widened to cell borders: x from 10 to 21
    // takes columns 2 to 5, pixels 8 to 23. The clamping leaves an empty range, and a count of 0,
    // for a box outside the grid.
    const int32_t c0 = std::max(0, int32_t(std::floor(x0 / kCell)));
    const int32_t c1 = std::min(cols - 1, int32_t(std::floor(x1 / kCell)));
    const int32_t r0 = std::max(0, int32_t(std::floor(y0 / kCell)));
    const int32_t r1 = std::min(rows - 1, int32_t(std::floor(y1 / kCell)));
    int64_t n = 0;
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) n += count[size_t(r) * size_t(cols) + size_t(c)];
    return n;
  }
};

Occupancy OccupancyOf(const Trace& scene, const std::vector<Equipotential>& contours,
                      const ViewCamera& cam, int32_t w, int32_t h) {
  Occupancy o;
  // Rounded up so that a partial cell at the right or bottom edge exists: a width of 1001 needs
  // 251 columns, since pixel 1000 falls in column 250.
  o.cols = (w + kCell - 1) / kCell;
  o.rows = (h + kCell - 1) / kCell;
  o.count.assign(size_t(o.cols) * size_t(o.rows), 0);
  const int32_t centre_x = w / 2, centre_y = h / 2;  // whole pixels, as the renderers take
  auto add = [&](const Vector3& at) {
    ProjectedPoint p;
    if (!ProjectPoint(cam, at, p)) return;
    const double x = centre_x + p.ScreenX + 0.5, y = centre_y - p.ScreenY + 0.5;
    // Written as a negated conjunction so that a NaN coordinate is rejected too; what passes
    // indexes inside the grid.
    if (!(x >= 0 && y >= 0 && x < w && y < h)) return;
    ++o.count[size_t(y / kCell) * size_t(o.cols) + size_t(x / kCell)];
  };
  // Points whose line index is negative are left out. A point beyond the end of lineOf counts, so
  // an empty lineOf counts them all.
  for (size_t k = 0; k < scene.points.size(); ++k)
    if (k >= scene.lineOf.size() || scene.lineOf[k] >= 0) add(scene.points[k].Position);
  for (const Equipotential& c : contours)
    for (const Vector3& p : c.points) add(p);
  return o;
}

// Each charge's text is tried at eight places round its disc and goes where the fewest points lie
// beneath it.
void AddLabels(Overlay& o, const Occupancy& occupied, const ChargeArray& charges,
               const ViewCamera& cam, double size, int32_t w, int32_t h) {
  const int32_t centre_x = w / 2, centre_y = h / 2;  // whole pixels, as the renderers take
  // Right, then round the disc: the unit steps from its centre to the text's box.
  constexpr double kSides[8][2] = {{1, 0}, {1, -1}, {1, 1},   {0, -1},
                                   {0, 1}, {-1, 0}, {-1, -1}, {-1, 1}};
  const double height = 0.73 * size;  // the digits' height
  for (const FieldCharge& c : charges) {
    ProjectedPoint p;
    if (!ProjectPoint(cam, c.Position, p)) continue;
    const double cx = centre_x + p.ScreenX + 0.5, cy = centre_y - p.ScreenY + 0.5;
    // A NaN centre would pass the bounds tests below, since comparisons with NaN are false, and
    // reach the integer conversions in Occupancy::In.
    if (!std::isfinite(cx) || !std::isfinite(cy)) continue;
    const double r = TeachingDiscRadius(p.Depth, c.Charge), gap = 0.3 * size;
    const std::string text = ChargeText(c.Charge);
    const double width = TextWidth(text, size);
    double best_x = 0, best_y = 0;
    int64_t best = -1;
    for (const auto& side : kSides) {
      // Normalising keeps diagonal boxes as near as the others: with r + gap = 14 and side (1, -1)
      // the box's nearest corner lies 9.9 right and 9.9 up, which is 14 from the centre. A zero
      // component of side centres the box on that axis.
      const double length = std::hypot(side[0], side[1]);
      const double dx = side[0] / length, dy = side[1] / length;
      // The box's middle: its near edge or corner r + gap from the centre.
      const double mx = cx + dx * (r + gap) + side[0] * width / 2;
      const double my = cy + dy * (r + gap) + side[1] * height / 2;
      const double x0 = mx - width / 2, x1 = mx + width / 2;
      const double y0 = my - height / 2, y1 = my + height / 2;
      // A place counts only if the whole text stays at least one unit inside the picture.
      if (x0 < 1 || y0 < 1 || x1 > w - 1 || y1 > h - 1) continue;
      // The box is widened by 2 on each side so that lines passing close to the text count against
      // the place as well.
      const int64_t under = occupied.In(x0 - 2, y0 - 2, x1 + 2, y1 + 2);
      // A best of -1 means no place yet. The strict comparison keeps the earlier side on a tie, so
      // on an empty background the label goes to the right.
      if (best < 0 || under < best) best = under, best_x = x0, best_y = y1;
    }
    // With no side fitting, the label still goes to the right of the disc rather than being
    // dropped.
    if (best < 0) best_x = cx + r + gap, best_y = cy + height / 2;
    o.items.push_back(Text("label", best_x, best_y, size, TextAnchor::Start, text));
  }
}

struct LegendRow {
  enum { Disc, Line, Ramp } swatch;
  RGBQUAD colour;
  std::string text;
  double width = 0;  // of a line swatch
};

// Only what the picture holds gets a row; a charge of zero counts as neither sign. Strength
// colours replace the rows per line colour by a single ramp row.
std::vector<LegendRow> LegendRows(const ChargeArray& charges, const TeachingStyle& teaching,
                                  bool hasEquipotentials, double size) {
  std::vector<LegendRow> rows;
  const bool positive = std::any_of(charges.begin(), charges.end(),
                                    [](const FieldCharge& c) { return c.Charge > 0; });
  const bool negative = std::any_of(charges.begin(), charges.end(),
                                    [](const FieldCharge& c) { return c.Charge < 0; });
  if (positive) rows.push_back({LegendRow::Disc, kPositiveChargeColour, "positive charge"});
  if (negative) rows.push_back({LegendRow::Disc, kNegativeChargeColour, "negative charge"});
  const double line_width = std::max(2.0, size / 6);
  if (teaching.strengthColours) {
    rows.push_back({LegendRow::Ramp, kWhite, "field lines, coloured by |E|", line_width});
  } else {
    // The seeding charges by the colour of their lines, in file order.
    std::vector<std::pair<RGBQUAD, std::vector<int32_t>>> colours;
    // Charges are grouped by colour, with the fourth byte cleared first so that it cannot split a
    // group. The linear search keeps the groups in the order their colours first appear.
    for (int32_t k : SeedingCharges(charges)) {
      RGBQUAD c = charges[size_t(k)].Colour;
      c.rgbAlpha = 0;
      auto same =
          std::find_if(colours.begin(), colours.end(), [&](const auto& e) { return e.first == c; });
      if (same == colours.end())
        colours.push_back({c, {k}});
      else
        same->second.push_back(k);
    }
    for (const auto& [colour, ks] : colours) {
      // A single colour needs no charge numbers. Otherwise they count from 1 and stop after four:
      // indices 0, 2, 3, 5, 7 give "lines from charges 1, 3, 4, 6, …". A charge alone in its
      // colour also shows its value, as in "lines from charge 2 (+1.5)".
      std::string text = "field lines";
      if (colours.size() > 1) {
        text = ks.size() == 1 ? "lines from charge " : "lines from charges ";
        for (size_t i = 0; i < ks.size() && i < 4; ++i)
          text += (i ? ", " : "") + std::to_string(ks[i] + 1);
        if (ks.size() > 4) text += ", \u2026";
        if (ks.size() == 1) text += " (" + ChargeText(charges[size_t(ks[0])].Charge) + ")";
      }
      rows.push_back({LegendRow::Line, colour, text, line_width});
    }
  }
  if (hasEquipotentials)
    rows.push_back({LegendRow::Line, kEquipotentialColour, "equipotentials", line_width});
  return rows;
}

void AddLegend(Overlay& o, const ChargeArray& charges, const TeachingStyle& teaching,
               bool hasEquipotentials, double size, double top) {
  const std::vector<LegendRow> rows = LegendRows(charges, teaching, hasEquipotentials, size);
  if (rows.empty()) return;
  const double margin = 0.8 * size, pad = 0.5 * size, row = 1.5 * size, swatch = 1.8 * size;
  double widest = 0;
  for (const LegendRow& r : rows) widest = std::max(widest, TextWidth(r.text, size));
  const double x0 = margin, y0 = top;
  // The panel is sized from its contents: at size 20 with a widest text of 200 it runs from 16 to
  // 16 + 10 + 36 + 10 + 200 + 10 = 282, and three rows make it 2 * 10 + 3 * 30 = 110 high.
  const double x1 = x0 + pad + swatch + 0.5 * size + widest + pad;
  const double y1 = y0 + 2 * pad + row * double(rows.size());
  OverlayItem panel = Box("legend", x0, y0, x1, y1);
  // The panel fades the picture rather than hiding it: at opacity 0.9 a channel of 200 under it
  // becomes 20. It is pushed before the rows because they must be painted over it.
  panel.ink = false;
  panel.clear = true;
  panel.opacity = 0.9;
  o.items.push_back(panel);
  for (size_t k = 0; k < rows.size(); ++k) {
    const LegendRow& r = rows[k];
    const double middle = y0 + pad + row * (double(k) + 0.5), left = x0 + pad;
    switch (r.swatch) {
      case LegendRow::Disc: {
        OverlayItem d;
        d.shape = OverlayShape::Disc;
        d.kind = "legend";
        // For a disc, x1 is the radius and size the width of the rim.
        d.x = left + swatch / 2, d.y = middle, d.x1 = 0.45 * size, d.size = 1.5;
        d.colour = r.colour;
        o.items.push_back(d);
        break;
      }
      case LegendRow::Line:
        o.items.push_back(Stroke("legend", left, middle, left + swatch, middle, r.width, r.colour));
        break;
      case LegendRow::Ramp:
        // Three equal pieces stand for the ramp, coloured at strengths 0.15, 0.5 and 0.85.
        for (int i = 0; i < 3; ++i) {
          const double a = left + swatch * i / 3, b = left + swatch * (i + 1) / 3;
          o.items.push_back(
              Stroke("legend", a, middle, b, middle, r.width, StrengthColour(0.15 + 0.35 * i)));
        }
        break;
    }
    // The baseline lies 0.36 of the size below the row's middle, about half the digits' height,
    // which centres the text on its swatch.
    o.items.push_back(Text("legend", left + swatch + 0.5 * size, middle + 0.36 * size, size,
                           TextAnchor::Start, r.text));
  }
}

// The numbers of the colour bar: a round step of 1, 2 or 5 times a power of ten that puts
// two to six of them between low and high (log10 |E|).
double TickStep(double span) {
  // The lower bound keeps the step positive for a zero span, for which RoundLength would return 0
  // and the division below would fail. A span of 3 asks for 0.75, which rounds to a step of 1.
  double step = RoundLength(std::max(span, 1e-12) / 4);
  while (span / step > 6) step *= 2;
  return step;
}

// The step fixes the decimals, so that all the bar's numbers have equally many: 0 for a step of 1,
// 1 for 0.5, 2 for 0.02. The 1e-9 guards against a logarithm that comes out just below a whole
// number.
std::string TickText(double v, double step) {
  const int decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
  char text[40];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  std::string s = text;
  // A value that prints as zero loses its minus, so "-0.0" becomes "0.0".
  if (s.find_first_not_of("-0.") == std::string::npos) s = s[0] == '-' ? s.substr(1) : s;
  return Signed(s);
}

void AddColourBar(Overlay& o, const TeachingStyle& teaching, double size, int32_t w, int32_t h) {
  const double margin = 0.8 * size, width = 0.9 * size, height = 0.45 * h;
  const double x1 = w - margin, x0 = x1 - width;
  const double y0 = (h - height) / 2, y1 = y0 + height;
  OverlayItem ramp = Box("colour-bar", x0, y0, x1, y1);
  ramp.shape = OverlayShape::Ramp;
  ramp.ink = false;
  o.items.push_back(ramp);
  // The style keeps its limits as natural logarithms of the strength.
  const double low = teaching.strengthLow / kLn10, high = teaching.strengthHigh / kLn10;
  const double span = high - low, step = TickStep(span);
  const double tick = 0.3 * size, line = std::max(1.0, size / 12);
  // Ticks are whole multiples of the step, computed by multiplication so that no error builds up.
  // The tolerance admits a tick lying on either limit. From -1.2 to 1.9 with a step of 1 they are
  // -1, 0 and 1.
  for (double k = std::ceil(low / step - 1e-9); k * step <= high + 1e-9 * step; ++k) {
    const double v = k * step;
    const double y = span > 0 ? y1 - (v - low) / span * height : (y0 + y1) / 2;
    OverlayItem mark = Stroke("colour-bar", x0 - tick, y, x0, y, line, kWhite);
    mark.ink = true;
    o.items.push_back(mark);
    o.items.push_back(Text("colour-bar", x0 - tick - 0.25 * size, y + 0.36 * size, size,
                           TextAnchor::End, TickText(v, step)));
  }
  o.items.push_back(
      Text("colour-bar", x1, y0 - 0.6 * size, size, TextAnchor::End, "log\u2081\u2080 |E|"));
}

// The bar is true to length at the charges' mean position. The caller makes sure there is at least
// one charge, as the mean divides by their number.
void AddScaleBar(Overlay& o, const ChargeArray& charges, const ViewCamera& cam, double size,
                 int32_t w, int32_t h) {
  Vector3 centre;
  for (const FieldCharge& c : charges) {
    centre.x += c.Position.x;
    centre.y += c.Position.y;
    centre.z += c.Position.z;
  }
  const double n = double(charges.size());
  centre = {centre.x / n, centre.y / n, centre.z / n};
  const double per_metre = PixelsPerMetreAt(cam, centre);
  // Also catches the 0 that PixelsPerMetreAt returns when a projection fails; no bar is drawn
  // then.
  if (!(per_metre > 0) || !std::isfinite(per_metre)) return;
  // Aims at a fifth of the picture's width: 1000 pixels at 80 per metre ask for 2.5 m, which
  // rounds to 2 m and a bar of 160 pixels.
  const double metres = RoundLength(w / 5.0 / per_metre);
  const double length = metres * per_metre;
  const double margin = 0.8 * size, thick = std::max(2.0, size / 5), rise = 0.5 * size;
  const double x0 = margin, x1 = x0 + length, y1 = h - margin, y0 = y1 - thick;
  o.items.push_back(Box("scale-bar", x0, y0, x1, y1));
  o.items.push_back(Box("scale-bar", x0, y1 - rise, x0 + thick, y1));
  o.items.push_back(Box("scale-bar", x1 - thick, y1 - rise, x1, y1));
  o.items.push_back(Text("scale-bar", (x0 + x1) / 2, y0 - 0.4 * size, size, TextAnchor::Middle,
                         LengthText(metres)));
}

// Coverage of the unit interval [i, i + 1) by [a, b].
double Overlap(double i, double a, double b) {
  // For [2.25, 5] pixel 2 gets 0.75, pixel 3 gets 1 and pixel 5 gets 0; the clamp turns the
  // negative overlap of a distant pixel into 0.
  return std::clamp(std::min(i + 1, b) - std::max(i, a), 0.0, 1.0);
}

// A coverage within 0 to 1 keeps the result between the two bytes, so the conversion cannot wrap.
uint8_t Blend(uint8_t under, uint8_t over, double coverage) {
  return uint8_t(std::lrint(under + (double(over) - under) * coverage));
}

// The fourth byte stays as it was.
void BlendPixel(RGBQUAD& p, RGBQUAD c, double coverage) {
  p.rgbBlue = Blend(p.rgbBlue, c.rgbBlue, coverage);
  p.rgbGreen = Blend(p.rgbGreen, c.rgbGreen, coverage);
  p.rgbRed = Blend(p.rgbRed, c.rgbRed, coverage);
}

// Fills the box's pixels, each blended by its share of the box; colour_at gives the colour
// of a row (its centre's y).
template <typename ColourAt>
void FillBox(const Image& view, const OverlayItem& b, double opacity, ColourAt colour_at) {
  // The ranges may take in a pixel just past the box; its overlap is 0, so it is skipped.
  const int32_t x0 = std::max(0, int32_t(std::floor(b.x)));
  const int32_t x1 = std::min(view.w - 1, int32_t(std::ceil(b.x1)));
  const int32_t y0 = std::max(0, int32_t(std::floor(b.y)));
  const int32_t y1 = std::min(view.h - 1, int32_t(std::ceil(b.y1)));
  for (int32_t y = y0; y <= y1; ++y) {
    const double cover_y = Overlap(y, b.y, b.y1);
    if (cover_y <= 0) continue;
    const RGBQUAD colour = colour_at(y + 0.5);
    for (int32_t x = x0; x <= x1; ++x) {
      const double cover = cover_y * Overlap(x, b.x, b.x1) * opacity;
      if (cover > 0) BlendPixel(view.At(x, y), colour, cover);
    }
  }
}

// The rim colour is laid over the whole disc and the fill over its inner part, so the soft border
// between them mixes those two colours and no background shows through. With r = 9 and a rim of
// 1.5 the rim fades out from distance 8.5 to 9.5, the fill from 7 to 8.
void FillDisc(const Image& view, const OverlayItem& d, RGBQUAD fill, RGBQUAD rim) {
  const double r = d.x1;
  for (int32_t y = std::max(0, int32_t(d.y - r - 2));
       y <= std::min(view.h - 1, int32_t(d.y + r + 2)); ++y)
    for (int32_t x = std::max(0, int32_t(d.x - r - 2));
         x <= std::min(view.w - 1, int32_t(d.x + r + 2)); ++x) {
      const double dist = std::hypot(x + 0.5 - d.x, y + 0.5 - d.y);
      const double outer = std::clamp(r + 0.5 - dist, 0.0, 1.0);
      const double inner = std::clamp(r - d.size + 0.5 - dist, 0.0, 1.0);
      if (outer <= 0) continue;
      RGBQUAD& p = view.At(x, y);
      BlendPixel(p, rim, outer);
      BlendPixel(p, fill, inner);
    }
}

}  // namespace

double HaloWidth(double size) { return std::max(1.5, size / 5); }

RGBQUAD InkColour(Paper paper) {
  return paper == Paper::Black ? RGBQUAD{225, 225, 225, 0} : RGBQUAD{30, 30, 30, 0};
}

// The sign is written separately from the magnitude, so zero reads "+0".
std::string ChargeText(double q) {
  const std::string digits = Trimmed(std::fabs(q), 3);
  return (q < 0 ? kMinus : "+") + digits;
}

double RoundLength(double metres) {
  if (!(metres > 0) || !std::isfinite(metres)) return 0;
  const double power = std::pow(10.0, std::floor(std::log10(metres)));
  const double m = metres / power;
  // The limits are the geometric means of neighbouring steps, so the nearest one by ratio wins: 40
  // has m = 4, above the root of 10, and gives 50; 0.3 gives 0.2.
  const double round = m < std::sqrt(2.0)    ? 1
                       : m < std::sqrt(10.0) ? 2
                       : m < std::sqrt(50.0) ? 5
                                             : 10;
  return round * power;
}

std::string LengthText(double metres) {
  struct Unit {
    double size;
    const char* name;
  };
  // Units go from large to small and the first that fits is taken. The tolerance keeps a length a
  // rounding error short of a unit in that unit. 0.5 gives "50 cm", and below a nanometre the text
  // falls back to metres, as in "2e-10 m".
  for (const Unit u : {Unit{1e3, "km"}, Unit{1, "m"}, Unit{1e-2, "cm"}, Unit{1e-3, "mm"},
                       Unit{1e-6, "\u00b5m"}, Unit{1e-9, "nm"}})
    if (metres >= u.size * (1 - 1e-9)) return Trimmed(metres / u.size, 3) + " " + u.name;
  return Trimmed(metres, 3) + " m";
}

// Measures how far apart p and a point one step along the camera's Right land on the screen, which
// is pixels per metre for a Right of unit length.
double PixelsPerMetreAt(const ViewCamera& cam, const Vector3& p) {
  ProjectedPoint a, b;
  const Vector3 q{p.x + cam.Right.x, p.y + cam.Right.y, p.z + cam.Right.z};
  if (!ProjectPoint(cam, p, a) || !ProjectPoint(cam, q, b)) return 0;
  return b.ScreenX - a.ScreenX;
}

Overlay MakeOverlay(const Trace& scene, const std::vector<Equipotential>& contours,
                    const ChargeArray& charges, const ViewCamera& cam,
                    const TeachingStyle& teaching, int32_t w, int32_t h) {
  Overlay o;
  if (w <= 0 || h <= 0) return o;
  const double size = TextSize(w, h);
  const bool hasEquipotentials = !contours.empty();
  // The occupancy grid visits every point of the scene, so it is built only when labels are
  // wanted.
  if (teaching.labels)
    AddLabels(o, OccupancyOf(scene, contours, cam, w, h), charges, cam, size, w, h);
  double top = 0.8 * size;
  if (!teaching.title.empty()) {
    const double title = 1.35 * size;
    o.items.push_back(Text("title", w / 2.0, 0.6 * size + TextAscent(title), title,
                           TextAnchor::Middle, teaching.title));
    // Moves the legend down to clear the title.
    top += 1.9 * size;
  }
  if (teaching.legend) AddLegend(o, charges, teaching, hasEquipotentials, size, top);
  if (teaching.colourBar && teaching.strengthColours) AddColourBar(o, teaching, size, w, h);
  if (teaching.scaleBar && !charges.empty()) AddScaleBar(o, charges, cam, size, w, h);
  return o;
}

void DrawOverlay(const Image& view, const Overlay& overlay, Paper paper, bool white) {
  if (view.pixels == nullptr) return;
  const RGBQUAD ink = white ? kWhite : InkColour(paper);
  for (const OverlayItem& item : overlay.items) {
    // In a white drawing every item colour becomes white, while halos and clear boxes stay black.
    const RGBQUAD colour = white ? kWhite : item.ink ? ink : item.colour;
    switch (item.shape) {
      case OverlayShape::Text: {
        // The renderers' pixel x has its centre at x: half a unit less than the figure's.
        const double halo = HaloWidth(item.size);
        const TextMask mask =
            MaskText(item.text, LeftOf(item) - 0.5, item.y - 0.5, item.size, int32_t(halo) + 1);
        // The halo fades what lies under the text towards the paper, in both drawings.
        BlendMask(view, HaloOf(mask, halo), RGBQUAD{});
        // Drawn after the halo, which would otherwise darken the letters.
        BlendMask(view, mask, colour);
        break;
      }
      case OverlayShape::Box:
        // A clear box fades both drawings alike: towards black, that is towards the paper.
        FillBox(view, item, item.opacity, [&](double) { return item.clear ? RGBQUAD{} : colour; });
        break;
      case OverlayShape::Ramp:
        // Strength runs from 0 at the ramp's bottom to 1 at its top, as y grows downwards.
        FillBox(view, item, 1, [&](double y) {
          return white ? kWhite : StrengthColour((item.y1 - y) / (item.y1 - item.y));
        });
        break;
      case OverlayShape::Stroke:
        DrawSegment(view, item.x - 0.5, item.y - 0.5, item.x1 - 0.5, item.y1 - 0.5, item.size,
                    colour);
        break;
      case OverlayShape::Disc: FillDisc(view, item, colour, kWhite); break;
    }
  }
}
