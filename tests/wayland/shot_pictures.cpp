/*
 * Finds a viewer's picture in a screenshot by its grey surroundings, finds where two pictures
 * differ, and has the tool render the picture to compare with. A rectangle from the search can be
 * handed on to the raw comparison, which needs a tool picture of exactly that width and height.
 * Both comparisons grow a bounding box pixel by pixel and give no rectangle when nothing differs.
 */
#include "tests/wayland/shot_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "program_table/start_state.h"
#include "tests/e2e/pictures.h"

namespace {

// Equal channels of at least 128: black and dark greys count as picture, but a light grey or white
// pixel inside the picture would end a run.
bool PlainGrey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 0x80; }

// 17 significant digits bring a double back unchanged when parsed, so the tool gets the same
// camera numbers as computed here.
std::string FullPrecision(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::optional<Rect> FindPictureAround(const QImage& shot, int x, int y) {
  if (shot.isNull() || !shot.rect().contains(x, y) || PlainGrey(shot.pixel(x, y)))
    return std::nullopt;
  int top = y, bottom = y;
  while (top > 0 && !PlainGrey(shot.pixel(x, top - 1))) --top;
  while (bottom + 1 < shot.height() && !PlainGrey(shot.pixel(x, bottom + 1))) ++bottom;
  // The run reached the shot's top edge, so there is no row above it to serve as the menu bar's
  // last row.
  if (top == 0) return std::nullopt;
  // As wide as both the run of no grey along row y (a grey border beside the picture ends
  // it) and the run of grey in the menu bar's last row (the client area's width, where the
  // border beside it is of another colour).
  const int bar = top - 1;
  int left = x, right = x;
  while (left > 0 && !PlainGrey(shot.pixel(left - 1, y)) && PlainGrey(shot.pixel(left - 1, bar)))
    --left;
  while (right + 1 < shot.width() && !PlainGrey(shot.pixel(right + 1, y)) &&
         PlainGrey(shot.pixel(right + 1, bar)))
    ++right;
  // Both ends belong to the picture, hence the + 1: rows 30 to 749 make a height of 720.
  return Rect{left, top, right - left + 1, bottom - top + 1};
}

std::optional<Rect> Difference(const QImage& a, const QImage& b) {
  if (a.isNull() || b.isNull() || a.size() != b.size()) return std::nullopt;
  // The box starts inside out, so the first differing pixel sets all four sides, and x1 still at
  // -1 means none differed. Pixels (3, 5) and (7, 6) give x 3, y 5, width 5, height 2.
  int x0 = a.width(), y0 = a.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) return std::nullopt;
  return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::optional<Rect> Difference(const QImage& shot, const Rect& r, const std::vector<uint8_t>& raw) {
  if (raw.size() != size_t(r.Width) * size_t(r.Height) * 4 || r.X < 0 || r.Y < 0 ||
      r.X + r.Width > shot.width() || r.Y + r.Height > shot.height())
    return Rect{r.X, r.Y, r.Width, r.Height};  // no comparison: all of it
  int x0 = r.Width, y0 = r.Height, x1 = -1, y1 = -1;
  for (int y = 0; y < r.Height; ++y) {
    // The row is read directly as 32-bit pixels, so shot must be in a 32-bit RGB format.
    const QRgb* row = reinterpret_cast<const QRgb*>(shot.constScanLine(r.Y + y)) + r.X;
    for (int x = 0; x < r.Width; ++x) {
      // Four bytes a pixel, in the order blue, green, red; the fourth is not compared.
      const uint8_t* p = &raw[(size_t(y) * size_t(r.Width) + size_t(x)) * 4];
      if (qBlue(row[x]) == p[0] && qGreen(row[x]) == p[1] && qRed(row[x]) == p[2]) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return std::nullopt;
  // The box was counted from r's corner; adding r.X and r.Y puts it back in the screenshot's
  // coordinates.
  return Rect{r.X + x0, r.Y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::vector<uint8_t> ToolPicture(const std::string& bin_dir, const std::string& dir,
                                 const std::string& program, int w, int h, int turn_milliradians) {
  std::string camera = "--ppu " + FullPrecision(DefaultPixelsPerUnit());
  // Without a turn no direction is passed, which leaves the tool its own start camera. A turn of
  // 100 gives 0.1 radian, a forward of about (0.995, 0.0998, 0).
  if (turn_milliradians != 0) {
    const double a = turn_milliradians / 1000.0;
    camera += " --forward " + FullPrecision(std::cos(a)) + "," + FullPrecision(std::sin(a)) +
              ",0 --up 0,0,1";
  }
  const std::string path = dir + "/tool.raw";
  std::vector<uint8_t> raw = RenderedPicture(bin_dir, path, program, w, h, camera);
  std::remove(path.c_str());
  return raw;
}
