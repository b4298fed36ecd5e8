// The teaching picture's overlay: each charge's label beside its disc, the scale bar's
// length through the camera, the colour bar's numbers of a quadrupole coloured by strength,
// the SVG's classes, and the discs grown with |q|.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>

#include "formats/vector_figure.h"
#include "raster/charge_discs.h"
#include "raster/overlays.h"
#include "raster/teaching_picture.h"
#include "raster/text.h"
#include "request/framing.h"
#include "request/trace_request.h"
#include "tests/teaching/teaching_scenes.h"
#include "tools/fieldlines/teaching_render.h"

namespace {

constexpr int32_t kW = 480, kH = 360;

struct Framed {
  Scene setup;
  Trace scene;
  TraceJob job;
};

// The scene traced, its job made as the tool makes it, and a plane scene framed square-on.
Framed FramedOf(const Scene& setup) {
  Framed f;
  f.setup = setup;
  f.scene = TracedOf(setup);
  TraceRequest request;
  request.pixelsPerUnit = 3000;
  f.job = std::get<TraceJob>(MakeTraceJob(request, setup));
  if (f.job.frameStart) FrameStartCamera(f.setup, f.scene, kW, kH, f.job.camera);
  return f;
}

ImageBuffer Picture(const Framed& f, const TeachingStyle& teaching) {
  ImageBuffer picture = MakeImageBuffer(kW, kH), scratch;
  RenderState state;
  DrawTeachingPicture(picture.View(), f.scene, {}, f.setup.charges, f.job.camera,
                      ScenePictureStyle{}, teaching, state, scratch);
  return picture;
}

std::vector<const OverlayItem*> ItemsOf(const Overlay& o, const std::string& kind,
                                        OverlayShape shape) {
  std::vector<const OverlayItem*> items;
  for (const OverlayItem& item : o.items)
    if (item.kind == kind && item.shape == shape) items.push_back(&item);
  return items;
}

TEST(Text, TheFontIsDejaVuSans) {
  ASSERT_TRUE(TextFontAvailable()) << kTextFontPath;
  // DejaVu Sans's advances at an em of 2048: "1" 1303, the minus sign 1716.
  EXPECT_NEAR(TextWidth("1", 2048), 1303, 1e-3);
  EXPECT_NEAR(TextWidth("\u2212", 2048), 1716, 1e-3);
}

TEST(Overlay, ChargeAndLengthTexts) {
  EXPECT_EQ(ChargeText(2), "+2");
  EXPECT_EQ(ChargeText(-1), "\u22121");
  EXPECT_EQ(ChargeText(0.5), "+0.5");
  EXPECT_EQ(LengthText(0.2), "20 cm");
  EXPECT_EQ(LengthText(1), "1 m");
  EXPECT_EQ(LengthText(0.005), "5 mm");
  EXPECT_EQ(LengthText(2e-4), "200 \u00b5m");
  for (const auto& [metres, round] :
       {std::pair{0.234, 0.2}, {0.7, 0.5}, {0.75, 1.0}, {3.0, 2.0}, {3.2, 5.0}, {1.4e-3, 1e-3}})
    EXPECT_DOUBLE_EQ(RoundLength(metres), round) << metres;
}

// On white paper each label's ink (the pixels it darkens) lies within a few pixels of its
// charge's disc and none on a disc; the labels say each charge's q.
TEST(Overlay, LabelsLieBesideTheirCharges) {
  for (const std::string& text : {DipoleText(), QuadrupoleText()}) {
    const Framed f = FramedOf(ParsedScene(text));
    TeachingStyle plain;
    plain.paper = Paper::White;
    TeachingStyle labelled = plain;
    labelled.labels = true;
    const ImageBuffer without = Picture(f, plain), with = Picture(f, labelled);
    const Overlay o = MakeOverlay(f.scene, {}, f.setup.charges, f.job.camera, labelled, kW, kH);
    const std::vector<const OverlayItem*> labels = ItemsOf(o, "label", OverlayShape::Text);
    ASSERT_EQ(labels.size(), f.setup.charges.size());
    struct Disc {
      double x, y, r, nearest = 1e9;
    };
    std::vector<Disc> discs;
    for (size_t k = 0; k < labels.size(); ++k) {
      EXPECT_EQ(labels[k]->text, ChargeText(f.setup.charges[k].Charge));
      ProjectedPoint p;
      ASSERT_TRUE(ProjectPoint(f.job.camera, f.setup.charges[k].Position, p));
      discs.push_back({kW / 2 + p.ScreenX, kH / 2 - p.ScreenY,
                       TeachingDiscRadius(p.Depth, f.setup.charges[k].Charge)});
    }
    const double size = labels[0]->size;
    int64_t ink = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const RGBQUAD a = without.pixels[size_t(y) * kW + size_t(x)];
        const RGBQUAD b = with.pixels[size_t(y) * kW + size_t(x)];
        // Ink: darker than the picture without labels, and dark.
        if (!(b.rgbRed + b.rgbGreen + b.rgbBlue + 60 < a.rgbRed + a.rgbGreen + a.rgbBlue &&
              b.rgbRed < 128))
          continue;
        ++ink;
        double nearest = 1e9;
        for (Disc& d : discs) {
          const double gap = std::hypot(x - d.x, y - d.y) - d.r;
          EXPECT_GT(gap, 0) << "ink on a disc at " << x << ", " << y;
          d.nearest = std::min(d.nearest, gap);
          nearest = std::min(nearest, gap);
        }
        EXPECT_LT(nearest, 2.5 * size) << "ink far from every charge at " << x << ", " << y;
      }
    EXPECT_GE(ink, 15 * int64_t(discs.size()));
    for (const Disc& d : discs) EXPECT_LT(d.nearest, 0.3 * size + 6);
  }
}

// The text's colour follows the paper: the labels' fullest ink is near the light ink on
// black and near the dark ink on white, grey in both, over a halo that clears what is
// beneath.
TEST(Overlay, TextColourFollowsThePaper) {
  const Framed f = FramedOf(ParsedScene(DipoleText()));
  for (const Paper paper : {Paper::Black, Paper::White}) {
    TeachingStyle plain;
    plain.paper = paper;
    TeachingStyle labelled = plain;
    labelled.labels = true;
    const ImageBuffer without = Picture(f, plain), with = Picture(f, labelled);
    const RGBQUAD ink = InkColour(paper);
    int nearest = 1 << 20;
    RGBQUAD closest{};
    for (size_t k = 0; k < with.pixels.size(); ++k) {
      const RGBQUAD p = with.pixels[k];
      if (p == without.pixels[k]) continue;
      const int apart = std::abs(p.rgbRed - ink.rgbRed) + std::abs(p.rgbGreen - ink.rgbGreen) +
                        std::abs(p.rgbBlue - ink.rgbBlue);
      if (apart < nearest) nearest = apart, closest = p;
    }
    EXPECT_LE(nearest, 45) << PaperName(paper);
    EXPECT_EQ(closest.rgbRed, closest.rgbGreen);
    EXPECT_EQ(closest.rgbGreen, closest.rgbBlue);
  }
  EXPECT_EQ(InkColour(Paper::Black), (RGBQUAD{225, 225, 225, 0}));
  EXPECT_EQ(InkColour(Paper::White), (RGBQUAD{30, 30, 30, 0}));
}

// The bar's length in pixels is its metres projected through the camera at the charges'
// centre: square-on at the plane, and in a 3D view; the raster bar has that length too.
TEST(Overlay, ScaleBarIsItsMetresThroughTheCamera) {
  const std::string view3d = "[view]\npos = [0.1, -0.9, 0.4]\nforward = [0, 1, -0.3]\n";
  for (const std::string& text : {DipoleText(), QuadrupoleText() + view3d}) {
    const Framed f = FramedOf(ParsedScene(text));
    TeachingStyle teaching;
    teaching.scaleBar = true;
    const Overlay o = MakeOverlay(f.scene, {}, f.setup.charges, f.job.camera, teaching, kW, kH);
    const std::vector<const OverlayItem*> boxes = ItemsOf(o, "scale-bar", OverlayShape::Box);
    const std::vector<const OverlayItem*> texts = ItemsOf(o, "scale-bar", OverlayShape::Text);
    ASSERT_EQ(boxes.size(), 3u);
    ASSERT_EQ(texts.size(), 1u);
    // The stated length read back from its text.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(texts[0]->text, m, std::regex("([0-9.]+) (m|cm|mm)")));
    const double unit = m[2] == "m" ? 1 : m[2] == "cm" ? 0.01 : 0.001;
    const double metres = std::stod(m[1]) * unit;
    Vector3 centre;
    for (const FieldCharge& c : f.setup.charges)
      centre = {centre.x + c.Position.x, centre.y + c.Position.y, centre.z + c.Position.z};
    const double n = double(f.setup.charges.size());
    centre = {centre.x / n, centre.y / n, centre.z / n};
    const Vector3& r = f.job.camera.Right;
    const Vector3 end{centre.x + r.x * metres, centre.y + r.y * metres, centre.z + r.z * metres};
    ProjectedPoint a, b;
    ASSERT_TRUE(ProjectPoint(f.job.camera, centre, a));
    ASSERT_TRUE(ProjectPoint(f.job.camera, end, b));
    const double length = boxes[0]->x1 - boxes[0]->x;
    EXPECT_NEAR(length, b.ScreenX - a.ScreenX, 1e-9 * length) << texts[0]->text;
    // About a fifth of the width: the round length nearest to it.
    EXPECT_GT(length, kW / 5.0 / 1.6);
    EXPECT_LT(length, kW / 5.0 * 1.6);
    // The raster bar: its middle row dark from the first pixel to the last, to a pixel.
    teaching.paper = Paper::White;
    const ImageBuffer picture = Picture(f, teaching);
    const auto row = int32_t((boxes[0]->y + boxes[0]->y1) / 2);
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < kW / 2; ++x) {
      const RGBQUAD p = picture.pixels[size_t(row) * kW + size_t(x)];
      if (p.rgbRed < 100 && p.rgbGreen < 100 && p.rgbBlue < 100) {
        if (first < 0) first = x;
        last = x;
      }
    }
    EXPECT_NEAR(last + 1 - first, length, 1.0);
  }
}

// A quadrupole's plane coloured by strength: the colour bar by default, its numbers the
// round steps of log10 |E| between the map's ends, each at its place on the ramp.
TEST(Overlay, ColourBarNumbersOfAStrengthColouredQuadrupolePlane) {
  const SceneResult read = ReadSceneFile(FIELDLINES_SCENES_DIR "/quadrupole_plane.toml");
  ASSERT_TRUE(std::holds_alternative<Scene>(read));
  const Framed f = FramedOf(std::get<Scene>(read));
  TeachingStyle teaching = f.job.teaching;
  ASSERT_TRUE(teaching.colourBar && teaching.strengthColours);
  StrengthRange(f.scene, teaching.strengthLow, teaching.strengthHigh);
  const Overlay o = MakeOverlay(f.scene, {}, f.setup.charges, f.job.camera, teaching, kW, kH);
  const std::vector<const OverlayItem*> ramps = ItemsOf(o, "colour-bar", OverlayShape::Ramp);
  ASSERT_EQ(ramps.size(), 1u);
  const OverlayItem& ramp = *ramps[0];
  const double low = teaching.strengthLow / std::log(10.0);
  const double high = teaching.strengthHigh / std::log(10.0);
  std::vector<std::string> numbers;
  for (const OverlayItem* t : ItemsOf(o, "colour-bar", OverlayShape::Text)) {
    if (t->text.rfind("log", 0) == 0) continue;  // the caption
    numbers.push_back(t->text);
    std::string ascii = t->text;
    if (ascii.rfind("\u2212", 0) == 0) ascii = "-" + ascii.substr(3);
    const double v = std::stod(ascii);
    EXPECT_GE(v, low);
    EXPECT_LE(v, high);
    // The number's middle is level with its value's place on the ramp.
    const double at = ramp.y1 - (v - low) / (high - low) * (ramp.y1 - ramp.y);
    EXPECT_NEAR(t->y - 0.36 * t->size, at, 1e-9);
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"0", "1", "2", "3", "4"}))
      << "log10 |E| from " << low << " to " << high;
  // Off when asked, and never in a picture coloured by the charges.
  TeachingStyle off = teaching;
  off.colourBar = false;
  EXPECT_TRUE(ItemsOf(MakeOverlay(f.scene, {}, f.setup.charges, f.job.camera, off, kW, kH),
                      "colour-bar", OverlayShape::Ramp)
                  .empty());
}

// Colour by strength alone asks for no teaching picture: the scene pictures stay as they
// were; a colour bar asked for in the file does.
TEST(Overlay, ColourBarByDefaultOnlyInATeachingPicture) {
  ToolRequest request;
  request.format = OutputFormat::Png;
  const std::string strength =
      "[field]\ncolour = \"strength\"\n[[charge]]\nat = [0, 0, 0]\nq = 1\n";
  TraceRequest trace;
  trace.pixelsPerUnit = 3000;
  const TraceJob plain = std::get<TraceJob>(MakeTraceJob(trace, ParsedScene(strength)));
  EXPECT_TRUE(plain.teaching.colourBar);
  EXPECT_FALSE(NeedsTeachingRender(request, plain));
  const TraceJob asked = std::get<TraceJob>(
      MakeTraceJob(trace, ParsedScene(strength + "[view]\ncolour_bar = true\n")));
  EXPECT_TRUE(NeedsTeachingRender(request, asked));
  const TraceJob refused = std::get<TraceJob>(
      MakeTraceJob(trace, ParsedScene(strength + "[view]\ncolour_bar = false\n")));
  EXPECT_FALSE(refused.teaching.colourBar);
}

// The SVG's overlay: <text> of the classes label, title, legend, colour-bar and scale-bar,
// and the shapes in groups of those classes; the PDF's text in DejaVu Sans.
TEST(Overlay, SvgClasses) {
  const SceneResult read = ReadSceneFile(FIELDLINES_SCENES_DIR "/quadrupole_plane.toml");
  ASSERT_TRUE(std::holds_alternative<Scene>(read));
  const Framed f = FramedOf(std::get<Scene>(read));
  TeachingStyle teaching = f.job.teaching;
  teaching.title = "A quadrupole";
  teaching.legend = true;
  StrengthRange(f.scene, teaching.strengthLow, teaching.strengthHigh);
  const std::string svg = EncodeSvgFigure(
      MakeVectorFigure(f.scene, {}, f.setup.charges, f.job.camera, teaching, kW, kH));
  std::map<std::string, int> texts, groups;
  const std::regex text("<text class=\"([a-z-]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
       ++it)
    ++texts[(*it)[1]];
  const std::regex group("<g class=\"([a-z-]+)\">\n<(rect|path|circle|defs)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), group); it != std::sregex_iterator();
       ++it)
    ++groups[(*it)[1]];
  EXPECT_EQ(texts["label"], 4);
  EXPECT_EQ(texts["title"], 1);
  EXPECT_EQ(texts["legend"], 3);  // the two signs, the lines by strength
  EXPECT_EQ(texts["scale-bar"], 1);
  EXPECT_EQ(texts["colour-bar"], 6);  // five numbers and the caption
  EXPECT_EQ(groups,
            (std::map<std::string, int>{{"colour-bar", 1}, {"legend", 1}, {"scale-bar", 1}}));
  EXPECT_NE(svg.find(">A quadrupole</text>"), std::string::npos);
  EXPECT_NE(svg.find(">\u22121</text>"), std::string::npos);
  // The lines change colour along them as the map says, piece by piece.
  std::set<std::string> colours;
  const std::regex line("<path class=\"field-line\" d=\"[^\"]*\" stroke=\"(#[0-9a-f]{6})\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator();
       ++it)
    colours.insert((*it)[1]);
  EXPECT_GT(colours.size(), 20u);
  // The PDF's text is text, in DejaVu Sans.
  const std::string pdf = EncodePdfFigure(
      MakeVectorFigure(f.scene, {}, f.setup.charges, f.job.camera, teaching, kW, kH));
  EXPECT_NE(pdf.find("DejaVuSans"), std::string::npos);
}

// A unit charge's disc is the scene picture's; others grow with the square root of |q|,
// within half and 2.5 times, the least radius too.
TEST(ChargeDiscs, TeachingDiscsGrowWithCharge) {
  for (const double depth : {0.5, 2.0, 20.0})
    EXPECT_EQ(TeachingDiscRadius(depth, -1), ChargeDiscRadius(depth));
  EXPECT_DOUBLE_EQ(TeachingDiscRadius(1, 4), 2 * kChargeDiscScale);
  EXPECT_DOUBLE_EQ(TeachingDiscRadius(1, -0.25), 0.5 * kChargeDiscScale);
  EXPECT_DOUBLE_EQ(TeachingDiscRadius(1, 0.01), 0.5 * kChargeDiscScale);
  EXPECT_DOUBLE_EQ(TeachingDiscRadius(1, 100), 2.5 * kChargeDiscScale);
  EXPECT_DOUBLE_EQ(TeachingDiscRadius(1000, 2), std::sqrt(2.0) * kMinChargeDiscRadius);
}

}  // namespace
