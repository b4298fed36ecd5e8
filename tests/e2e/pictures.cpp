/*
 * Compares the live screen with a reference picture: one side is grabbed through Qt, the other
 * drawn by an external command into a raw file and read back. Both must have the same size, since
 * pixels are matched one to one with no scaling. A failed render comes back empty, which the
 * comparison reports as -1, so a caller must not take every value below 1 for a match.
 */
#include "tests/e2e/pictures.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <fstream>
#include <iterator>

QImage Grab(const WindowGeometry& r) {
  // A screen grabs the root window about its own top left.
  QScreen* screen = QGuiApplication::screenAt(QPoint(r.X, r.Y));
  // screenAt gives null when the corner lies on no monitor.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QPoint origin = screen->geometry().topLeft();
  return screen->grabWindow(0, r.X - origin.x(), r.Y - origin.y(), r.Width, r.Height)
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

int64_t Mismatches(const QImage& shown, const std::vector<uint8_t>& raw) {
  return Mismatches(shown, WindowGeometry{0, 0, shown.width(), shown.height()}, raw);
}

int64_t Mismatches(const QImage& shot, const WindowGeometry& r, const std::vector<uint8_t>& raw) {
  if (shot.isNull() || raw.size() != size_t(r.Width) * size_t(r.Height) * 4) return -1;
  if (r.X < 0 || r.Y < 0 || r.X + r.Width > shot.width() || r.Y + r.Height > shot.height())
    return -1;
  int64_t bad = 0;
  for (int y = 0; y < r.Height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(shot.constScanLine(r.Y + y)) + r.X;
    for (int x = 0; x < r.Width; ++x) {
      // raw holds only the rectangle, so r.X and r.Y shift the shot alone: at width 1920, x=2, y=1
      // reads from byte (1920+2)*4 = 7688.
      const uint8_t* p = &raw[(size_t(y) * size_t(r.Width) + size_t(x)) * 4];
      bad += qBlue(row[x]) != p[0] || qGreen(row[x]) != p[1] || qRed(row[x]) != p[2];
    }
  }
  return bad;
}

std::vector<uint8_t> RenderedPicture(const std::string& bin_dir, const std::string& path,
                                     const std::string& program, int w, int h,
                                     const std::string& camera) {
  std::string command = bin_dir + "/fieldlines render --program " + program + " --size " +
                        std::to_string(w) + "x" + std::to_string(h) + " " + camera +
                        " --format raw --out " + path;
  // Stopping here keeps a picture left at path by an earlier call from being read as this one.
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int MenuBarHeight(const WindowGeometry& window) {
  QImage column = Grab({window.X + window.Width - 1, window.Y, 1, window.Height});
  int top = 0;
  while (top < column.height()) {
    QRgb c = column.pixel(0, top);
    // White passes too; the first coloured or darker pixel ends the bar.
    bool grey = qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 0x80;
    if (!grey) break;
    ++top;
  }
  return top;
}
