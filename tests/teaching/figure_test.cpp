// The figure and the paper: the SVG's paths and circles lie on the raster picture of the
// same camera, each element with its class; on white the colours that would vanish are
// dark; transparent paper gives a PNG with alpha.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <regex>
#include <set>

#include "formats/picture_formats.h"
#include "formats/vector_figure.h"
#include "raster/paper.h"
#include "raster/teaching_picture.h"
#include "request/framing.h"
#include "request/trace_request.h"
#include "tests/teaching/teaching_scenes.h"

namespace {

struct Drawn {
  Scene setup;
  Trace scene;
  std::vector<Equipotential> contours;
  ViewCamera cam;
  TeachingStyle teaching;
};

constexpr int32_t kW = 480, kH = 360;

Drawn DipoleDrawn() {
  Drawn d;
  d.setup = ParsedScene(DipoleText("equipotentials = 7\n"));
  d.scene = TracedOf(d.setup);
  TraceRequest request;
  request.pixelsPerUnit = 3000;
  TraceJob job = std::get<TraceJob>(MakeTraceJob(request, d.setup));
  d.cam = job.camera;
  FramePlaneCamera(d.setup, d.scene, kW, kH, d.cam);
  d.contours = TraceEquipotentials(d.setup, ContourSquareOf(d.setup, d.scene, kW, kH));
  d.teaching.arrows = true;
  return d;
}

ImageBuffer Picture(const Drawn& d, Paper paper) {
  ImageBuffer picture = MakeImageBuffer(kW, kH), scratch;
  RenderState state;
  TeachingStyle teaching = d.teaching;
  teaching.paper = paper;
  DrawTeachingPicture(picture.View(), d.scene, d.contours, d.setup.charges, d.cam,
                      ScenePictureStyle{}, teaching, state, scratch);
  return picture;
}

bool Lit(const RGBQUAD& p) { return p.rgbRed + p.rgbGreen + p.rgbBlue > 60; }

TEST(VectorFigure, SvgLiesOnTheRasterPicture) {
  const Drawn d = DipoleDrawn();
  const ImageBuffer raster = Picture(d, Paper::Black);
  const std::string svg = EncodeSvgFigure(
      MakeVectorFigure(d.scene, d.contours, d.setup.charges, d.cam, d.teaching, kW, kH));

  std::set<std::string> classes;
  const std::regex element("<(path|circle) class=\"([a-z-]+)\" ([^>]*)/>");
  const std::regex number("-?[0-9]+(\\.[0-9]+)?");
  size_t vertices = 0, on = 0, circles = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::string kind = (*it)[2], attributes = (*it)[3];
    classes.insert(kind);
    if (kind == "charge") {
      std::smatch cx, cy;
      ASSERT_TRUE(std::regex_search(attributes, cx, std::regex("cx=\"([-0-9.]+)\"")));
      ASSERT_TRUE(std::regex_search(attributes, cy, std::regex("cy=\"([-0-9.]+)\"")));
      ProjectedPoint p;
      ASSERT_TRUE(ProjectPoint(d.cam, d.setup.charges[circles].Position, p));
      EXPECT_NEAR(std::stod(cx[1]), kW / 2 + p.ScreenX + 0.5, 1e-3);
      EXPECT_NEAR(std::stod(cy[1]), kH / 2 - p.ScreenY + 0.5, 1e-3);
      ++circles;
      continue;
    }
    if (kind == "arrow") continue;
    // Each vertex of a line or a contour falls on a drawn pixel of the raster picture.
    std::smatch path;
    ASSERT_TRUE(std::regex_search(attributes, path, std::regex("d=\"([^\"]*)\"")));
    const std::string text = path[1];
    std::vector<double> xy;
    for (auto n = std::sregex_iterator(text.begin(), text.end(), number);
         n != std::sregex_iterator(); ++n)
      xy.push_back(std::stod(n->str()));
    for (size_t k = 0; k + 1 < xy.size(); k += 2) {
      const long x = std::lrint(xy[k] - 0.5), y = std::lrint(xy[k + 1] - 0.5);
      if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
      ++vertices;
      on += Lit(raster.pixels[size_t(y) * kW + size_t(x)]);
    }
  }
  EXPECT_EQ(classes, (std::set<std::string>{"arrow", "charge", "equipotential", "field-line"}));
  EXPECT_EQ(circles, 2u);
  EXPECT_GT(vertices, 1000u);
  EXPECT_GE(double(on), 0.995 * double(vertices)) << on << " of " << vertices;
}

double Lightness(const RGBQUAD& p) {
  return 0.2126 * p.rgbRed + 0.7152 * p.rgbGreen + 0.0722 * p.rgbBlue;
}

// What is white on black (the charges' rims) is dark on white; the background is white;
// what is fully drawn in a dark colour keeps it.
TEST(Paper, WhiteDarkensWhatWouldVanish) {
  const Drawn d = DipoleDrawn();
  const ImageBuffer black = Picture(d, Paper::Black), white = Picture(d, Paper::White);
  EXPECT_EQ(white.pixels[0], (RGBQUAD{255, 255, 255, 0}));
  size_t rims = 0, kept = 0;
  for (size_t k = 0; k < black.pixels.size(); ++k) {
    const RGBQUAD b = black.pixels[k], w = white.pixels[k];
    if (b == RGBQUAD{255, 255, 255, 0}) {
      ++rims;
      EXPECT_LE(Lightness(w), kDarkenedLightness + 1);
    }
    if (b == RGBQUAD{0, 0, 255, 0}) {  // full red, a line
      ++kept;
      EXPECT_EQ(w, b);
    }
  }
  EXPECT_GT(rims, 10u);
  EXPECT_GT(kept, 200u);
}

// The PNG of transparent paper has alpha: none where nothing is drawn, full where a line
// covers the pixel, with the line's colour.
TEST(Paper, TransparentWritesAlpha) {
  const Drawn d = DipoleDrawn();
  const ImageBuffer black = Picture(d, Paper::Black), clear = Picture(d, Paper::Transparent);
  const std::string png = EncodePngPictureWithAlpha(clear.View());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, PNG_FORMAT_FLAG_ALPHA);
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
  EXPECT_EQ(rgba[3], 0);  // the corner
  size_t full = 0;
  for (size_t k = 0; k < black.pixels.size(); ++k)
    if (black.pixels[k] == RGBQUAD{0, 0, 255, 0}) {
      ++full;
      EXPECT_EQ(rgba[4 * k + 0], 255);
      EXPECT_EQ(rgba[4 * k + 1], 0);
      EXPECT_EQ(rgba[4 * k + 3], 255);
    }
  EXPECT_GT(full, 200u);
}

}  // namespace
