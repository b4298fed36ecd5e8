// Each viewer program run for real on a private X server (Xvfb at 96 dpi with openbox),
// driven with real X input through xdotool and checked on screenshots: the picture at rest
// equals `fieldlines render` of the same program and size, the keys and the mouse fly the
// camera, Esc frees the pointer, the View menu and its dialog act, a slider changes the
// picture, and the program ends cleanly when its window is closed.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/window_core.h"
#include "program_table/program_table.h"
#include "program_table/start_state.h"
#include "testing/x_session.h"
#include "tests/e2e/pictures.h"

namespace {

constexpr int kScreenW = 1280;
constexpr int kScreenH = 800;
constexpr Point kCentre{kScreenW / 2, kScreenH / 2};
// Pixels at 96 dpi of the stored window design.
constexpr int kPanelHeight = 49;         // picCustomBar of the panel windows, 735 twips
constexpr int kStereoClientW = 630;      // 9450 twips
constexpr int kStereoClientH = 352;      // 5280 twips
constexpr int kStereoPanelHeight = 102;  // 1530 twips

std::string g_bin_dir = E2E_BIN_DIR;
std::string g_log_dir;
XSession* g_session = nullptr;

struct ProgramCase {
  std::string Name;
  WindowKind Window;
};

std::vector<ProgramCase> AllProgramCases() {
  std::vector<ProgramCase> cases;
  for (const ProgramVariant* v : kAllPrograms) cases.push_back({std::string(v->Name), v->Window});
  return cases;
}

void PrintTo(const ProgramCase& program, std::ostream* out) { *out << program.Name; }

std::string PrintName(const testing::TestParamInfo<ProgramCase>& info) {
  std::string name = info.param.Name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

void Xdotool(const std::string& arguments) { Run("xdotool " + arguments + " 2>/dev/null"); }

int64_t ColouredPixels(const QImage& image) {
  int64_t n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) != 0;
  return n;
}

int64_t CountPixels(const QImage& image, QRgb colour) {
  int64_t n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == colour;
  return n;
}

// Pixels with red and no green or blue: where only the left eye's image lies.
int64_t RedOnlyPixels(const QImage& image) {
  int64_t n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QRgb c = image.pixel(x, y);
      n += qRed(c) != 0 && qGreen(c) == 0 && qBlue(c) == 0;
    }
  return n;
}

// The program's picture as fieldlines renders it, with the camera options in camera.
std::vector<uint8_t> ReferencePicture(const std::string& program, int w, int h,
                                      const std::string& camera = "") {
  return RenderedPicture(g_bin_dir, g_log_dir + "/" + program + "-reference.raw", program, w, h,
                         camera);
}

// One run of a viewer program and what the test knows of its window.
class ViewerRun {
 public:
  explicit ViewerRun(const ProgramCase& program) : program_(program) {
    pid_ = Spawn({g_bin_dir + "/" + program.Name}, g_log_dir + "/" + program.Name + ".log");
  }
  ~ViewerRun() { Stop(pid_); }

  pid_t Pid() const { return pid_; }

  // Waits for the window at its final size and finds the picture area in it.
  bool FindPicture() {
    return WaitFor([&] { return TryFindPicture(); });
  }

  // One look: false while the window is missing, not at its final size or not drawn.
  bool TryFindPicture() {
    bool stereo = program_.Window == WindowKind::Stereo;
    std::optional<unsigned long> id = FindWindow(pid_);
    if (!id) return false;
    std::optional<WindowGeometry> g = GeometryOf(*id);
    if (!g) return false;
    window_id_ = *id;
    window_ = *g;
    if (g->Width != (stereo ? kStereoClientW : kScreenW)) return false;  // maximised
    if (stereo) {
      picture_ = {window_.X, window_.Y, window_.Width, kStereoClientH - kStereoPanelHeight};
      return true;
    }
    // The picture starts below the menu bar.
    const int top = MenuBarHeight(window_);
    if (top == 0) return false;  // the menu bar is not drawn yet
    menu_height_ = top;
    int bottom = window_.Height - (program_.Window == WindowKind::Panel ? kPanelHeight : 0);
    picture_ = {window_.X, window_.Y + top, window_.Width, bottom - top};
    return picture_.Height > 0;
  }

  const WindowGeometry& Window() const { return window_; }
  const WindowGeometry& Picture() const { return picture_; }
  unsigned long WindowId() const { return window_id_; }
  int MenuHeight() const { return menu_height_; }
  QImage Shown() const { return Grab(picture_); }

  bool WaitForPicture(const std::vector<uint8_t>& raw, int64_t* last_mismatches) {
    return WaitFor(
        [&] {
          *last_mismatches = Mismatches(Shown(), raw);
          return *last_mismatches == 0;
        },
        std::chrono::seconds(60));
  }
  bool WaitForChangeFrom(const QImage& before,
                         std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return WaitFor([&] { return Shown() != before; }, limit);
  }

  // A point of the client area on the screen.
  Point At(int x, int y) const { return {window_.X + x, window_.Y + y}; }

  void SaveScreenshot(const std::string& path) const {
    Grab(window_).save(QString::fromStdString(path));
  }

 private:
  ProgramCase program_;
  pid_t pid_ = 0;
  unsigned long window_id_ = 0;
  WindowGeometry window_;
  WindowGeometry picture_;
  int menu_height_ = 0;
};

void MoveMouse(Point p) { Xdotool("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y)); }

// Repeats an action that real input can race with (a tick putting the pointer back at the
// centre just after it moved, a key still on its way) until its effect shows.
bool Retry(const std::function<bool()>& attempt) {
  return WaitFor(attempt, std::chrono::seconds(60));
}
constexpr std::chrono::seconds kAttempt{2};

// Opens the View menu and picks its n-th command with the keyboard.
bool PickViewCommand(ViewerRun& run, int n) {
  size_t windows = VisibleWindows(run.Pid()).size();
  bool opened = Retry([&] {
    MoveMouse(run.At(20, run.MenuHeight() / 2));
    Xdotool("click 1");
    return WaitFor([&] { return VisibleWindows(run.Pid()).size() > windows; }, kAttempt);
  });
  if (!opened) return false;
  std::string keys;
  for (int i = 0; i < n; ++i) keys += " Down";
  Xdotool("key" + keys + " Return");
  return true;
}

class ViewerEndToEnd : public testing::TestWithParam<ProgramCase> {
 protected:
  void SetUp() override {
    ASSERT_NE(g_session, nullptr);
    ASSERT_TRUE(g_session->Ready()) << "no X session; see " << g_log_dir;
  }
};

TEST_P(ViewerEndToEnd, RunsAsAPersonUsesIt) {
  const ProgramCase& program = GetParam();
  const bool stereo = program.Window == WindowKind::Stereo;
  ViewerRun run(program);
  ASSERT_TRUE(run.FindPicture()) << program.Name << ": no window appeared";
  const WindowGeometry& pic = run.Picture();
  const std::string window = std::to_string(run.WindowId());
  if (stereo) {
    // No title bar, centred on the screen at its stored client size.
    EXPECT_EQ(run.Window().X, (kScreenW - kStereoClientW) / 2);
    EXPECT_EQ(run.Window().Y, (kScreenH - kStereoClientH) / 2);
    EXPECT_EQ(run.Window().Height, kStereoClientH);
    std::string hints = ::Run("xprop -id " + window + " _MOTIF_WM_HINTS");
    unsigned flags = 0, functions = 0, decorations = 1;
    size_t at = hints.find('=');
    ASSERT_NE(at, std::string::npos) << "no window-manager hints: " << hints;
    std::sscanf(hints.c_str() + at + 1, " %x, %x, %x", &flags, &functions, &decorations);
    EXPECT_TRUE((flags & 2) != 0 && decorations == 0) << "decorations asked for: " << hints;
  } else {
    EXPECT_EQ(::Run("xdotool getwindowname " + window), "Form1\n");
    std::string state = ::Run("xprop -id " + window + " _NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << state;
  }

  // At rest after start-up the picture is the tool's picture of the start state.
  std::vector<uint8_t> reference = ReferencePicture(program.Name, pic.Width, pic.Height);
  ASSERT_EQ(reference.size(), size_t(pic.Width) * size_t(pic.Height) * 4);
  int64_t mismatches = -1;
  bool same = run.WaitForPicture(reference, &mismatches);
  run.SaveScreenshot(g_log_dir + "/" + program.Name + "-rest.png");
  ASSERT_TRUE(same) << mismatches << " pixels differ from fieldlines render at " << pic.Width << "x"
                    << pic.Height << " (menu bar " << run.MenuHeight() << ")";
  QImage rest = run.Shown();
  EXPECT_GT(ColouredPixels(rest), 100) << "the picture is blank";
  if (stereo) {
    // Red for one eye, cyan for the other, white where the two images meet.
    EXPECT_GT(CountPixels(rest, 0xFF0000), 0);
    EXPECT_GT(CountPixels(rest, 0x00FFFF), 0);
    EXPECT_GT(CountPixels(rest, 0xFFFFFF), 0);
  }
  if (const char* dir = std::getenv("E2E_SCREENSHOTS"))
    run.SaveScreenshot(std::string(dir) + "/" + program.Name + ".png");

  // Holding an arrow key flies. stereoview has no Reset, and how far it flies depends on how
  // many ticks the key is held for; flying back keeps the whole cloud in front of the camera,
  // so the eye-distance check below always has its red and cyan images to compare.
  const std::string arrow = stereo ? "Down" : "Up";
  Xdotool("windowactivate --sync " + window);
  Xdotool("keydown " + arrow);
  EXPECT_TRUE(run.WaitForChangeFrom(rest)) << "arrow " << arrow << " did not move the camera";
  Xdotool("keyup " + arrow);

  // Esc stops the flight: the pointer is free again.
  Xdotool("key Escape");

  if (!stereo) {
    // Reset puts the camera back at the origin, so the start picture returns.
    ASSERT_TRUE(PickViewCommand(run, 1)) << "the View menu did not open";
    EXPECT_TRUE(run.WaitForPicture(reference, &mismatches))
        << "after Reset " << mismatches << " pixels differ from the start picture";

    // Perspective... asks for the distance; 0.5 m magnifies the picture.
    ASSERT_TRUE(PickViewCommand(run, 2));
    ASSERT_TRUE(WaitFor([&] {
      return !::Run("xdotool search --onlyvisible --name '^" + std::string(program.Name) + "$'")
                  .empty();
    })) << "the Perspective dialog did not appear";
    Xdotool("key ctrl+a");
    Xdotool("type 0.5");
    Xdotool("key Return");
    // Over the picture, the dialog itself would count as a change.
    ASSERT_TRUE(WaitFor([&] {
      return ::Run("xdotool search --onlyvisible --name '^" + std::string(program.Name) + "$'")
          .empty();
    })) << "the Perspective dialog did not close";
    EXPECT_TRUE(run.WaitForPicture(
        ReferencePicture(program.Name, pic.Width, pic.Height, "--view-distance 0.5"), &mismatches))
        << "after the typed perspective " << mismatches
        << " pixels differ from the start picture at 0.5 m";

    // A left drag on the picture turns the camera; the pointer stays where it was let go.
    QImage before = run.Shown();
    Point press = {pic.X + pic.Width / 2 + 100, pic.Y + pic.Height / 2 + 50};
    EXPECT_TRUE(Retry([&] {
      MoveMouse(press);
      Xdotool("mousedown 1");
      MoveMouse({press.X + 40, press.Y});
      Xdotool("mouseup 1");
      return run.WaitForChangeFrom(before, kAttempt);
    })) << "the left drag did not turn the camera";
    EXPECT_EQ(MouseLocation(), (Point{press.X + 40, press.Y})) << "the pointer was not free";

    // A right drag draws the green press marker over the picture until the button is let go.
    Point mark = {press.X - 60, press.Y - 40};
    auto marker_shown = [&] {
      QImage shown = Grab({mark.X - 1, mark.Y - 1, 3, 3});
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
          if ((shown.pixel(x, y) & 0xFFFFFF) != 0x00FF00) return false;
      return true;
    };
    MoveMouse(mark);
    Xdotool("mousedown 3");
    EXPECT_TRUE(Retry([&] {
      Xdotool("mousemove_relative -- 5 5");
      return WaitFor(marker_shown, kAttempt);
    })) << "no press marker during the right drag";
    Xdotool("mouseup 3");
    EXPECT_TRUE(WaitFor([&] { return !marker_shown(); })) << "the marker stayed after release";
  }

  if (program.Window != WindowKind::Plain) {
    // A middle click in a slider's track puts the thumb there: the picture follows.
    QImage before = run.Shown();
    Point slider = stereo ? run.At(4 + 20, kStereoClientH - kStereoPanelHeight + 47 + 21 + 7)
                          : run.At(3 + 70, run.Window().Height - kPanelHeight + 22 + 7);
    EXPECT_TRUE(Retry([&] {
      MoveMouse(slider);
      Xdotool("click 2");
      return run.WaitForChangeFrom(before, kAttempt);
    })) << (stereo ? "the eye-distance slider" : "the perspective slider")
        << " changed nothing";
    EXPECT_EQ(MouseLocation(), slider) << "the pointer was not free";
    if (stereo) {
      // Near its left end the eye distance almost vanishes: the red and the cyan image of
      // each point meet (white), and far fewer pixels stay red only.
      int64_t red_before = RedOnlyPixels(before);
      EXPECT_TRUE(WaitFor([&] { return RedOnlyPixels(run.Shown()) < red_before / 2; }))
          << "the gap between the two images did not close: " << red_before << " -> "
          << RedOnlyPixels(run.Shown()) << " red-only pixels";
    }
  }

  // Esc again: the flight captures the pointer at the screen's centre, and the mouse turns.
  MoveMouse(kCentre);
  Xdotool("key Escape");
  QImage before = run.Shown();
  EXPECT_TRUE(Retry([&] {
    Xdotool("mousemove_relative -- 30 0");
    return run.WaitForChangeFrom(before, kAttempt);
  })) << "moving the mouse did not turn the camera";
  EXPECT_TRUE(WaitFor([] { return MouseLocation() == kCentre; }))
      << "the flight did not take the pointer back";

  // Closing: stereoview's Close button, the window manager's close for the others.
  if (stereo) {
    Xdotool("key Escape");
    Point close = run.At(-1 + 390 + 39, kStereoClientH - kStereoPanelHeight + 62 + 13);
    ASSERT_TRUE(WaitFor([&] {
      MoveMouse(close);
      return MouseLocation() == close;
    }));
    Xdotool("click 1");
  } else {
    Xdotool("windowactivate --sync " + window);
    Xdotool("key alt+F4");
  }
  std::optional<int> status = WaitForExit(run.Pid(), std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value()) << program.Name << " did not end when closed";
  EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ViewerEndToEnd, testing::ValuesIn(AllProgramCases()),
                         PrintName);

// ---- Scaled desktops ---------------------------------------------------------------------
// A program on a desktop scaled by a device pixel ratio r (QT_SCALE_FACTOR) draws its picture
// at the screen's own resolution: at rest the picture on the screen, measured in device
// pixels, equals `fieldlines render` at that size with PixelsPerUnit times r, and not the
// picture of the layout's size enlarged.

struct ScaledCase {
  std::string Name;
  WindowKind Window;
  std::string Factor;  // QT_SCALE_FACTOR as the environment spells it
  double Ratio;
};

void PrintTo(const ScaledCase& c, std::ostream* out) { *out << c.Name << " at " << c.Factor; }

std::string ScaledName(const testing::TestParamInfo<ScaledCase>& info) {
  std::string name = info.param.Name + "_at_" + info.param.Factor;
  for (char& c : name)
    if (c == '-' || c == '.') c = '_';
  return name;
}

bool PlainGrey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 0x80; }

// The picture on the screen in device pixels, once the window has its final size and is
// drawn. stereoview's picture is the top of its client area down to the panel, both of the
// layout's size (the client size Qt reports back from the native one) in device pixels;
// the panel windows' lies between the menu bar and the panel, whose rows are plain grey at
// the window's right edge.
std::optional<WindowGeometry> FindScaledPicture(pid_t pid, const ScaledCase& c) {
  std::optional<unsigned long> id = FindWindow(pid);
  if (!id) return std::nullopt;
  std::optional<WindowGeometry> g = GeometryOf(*id);
  if (!g) return std::nullopt;
  if (c.Window == WindowKind::Stereo) {
    // Qt maps a window's corners to native pixels, so that the native width can be a pixel
    // short of r times the layout's and the client width Qt reports back one less.
    const int client_w = int(std::lround(g->Width / c.Ratio));
    const int client_h = int(std::lround(g->Height / c.Ratio));
    if (std::abs(client_w - kStereoClientW) > 1 || client_h != kStereoClientH) return std::nullopt;
    return WindowGeometry{g->X, g->Y, DevicePixels(client_w, c.Ratio),
                          DevicePixels(client_h - kStereoPanelHeight, c.Ratio)};
  }
  if (g->Width != kScreenW) return std::nullopt;  // not maximised yet
  QImage column = Grab({g->X + g->Width - 1, g->Y, 1, g->Height});
  int top = 0;
  while (top < column.height() && PlainGrey(column.pixel(0, top))) ++top;
  int bottom = column.height();
  while (bottom > top && PlainGrey(column.pixel(0, bottom - 1))) --bottom;
  if (top == 0 || bottom == column.height() || bottom <= top) return std::nullopt;
  return WindowGeometry{g->X, g->Y + top, g->Width, bottom - top};
}

// 2 x 2 blocks of the picture (from its top left) whose four pixels are not all the same:
// none in a picture drawn at the layout's size and enlarged twice.
int64_t MixedBlocks(const QImage& image) {
  int64_t n = 0;
  for (int y = 0; y + 1 < image.height(); y += 2)
    for (int x = 0; x + 1 < image.width(); x += 2) {
      const QRgb c = image.pixel(x, y) & 0xFFFFFF;
      n += (image.pixel(x + 1, y) & 0xFFFFFF) != c || (image.pixel(x, y + 1) & 0xFFFFFF) != c ||
           (image.pixel(x + 1, y + 1) & 0xFFFFFF) != c;
    }
  return n;
}

std::string FullPrecision(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

class ScaledEndToEnd : public testing::TestWithParam<ScaledCase> {
 protected:
  void SetUp() override {
    ASSERT_NE(g_session, nullptr);
    ASSERT_TRUE(g_session->Ready()) << "no X session; see " << g_log_dir;
  }
};

TEST_P(ScaledEndToEnd, DrawsThePictureAtDeviceResolution) {
  const ScaledCase& c = GetParam();
  const std::string log = g_log_dir + "/" + c.Name + "-at-" + c.Factor;
  const pid_t pid =
      Spawn({"env", "QT_SCALE_FACTOR=" + c.Factor, g_bin_dir + "/" + c.Name}, log + ".log");
  std::optional<WindowGeometry> pic;
  EXPECT_TRUE(WaitFor([&] { return (pic = FindScaledPicture(pid, c)).has_value(); }))
      << c.Name << ": no window with its picture appeared";
  if (!pic) {
    Stop(pid);
    return;
  }

  const std::string ppu = FullPrecision(DefaultPixelsPerUnit() * c.Ratio);
  std::vector<uint8_t> reference =
      ReferencePicture(c.Name, pic->Width, pic->Height, "--ppu " + ppu);
  ASSERT_EQ(reference.size(), size_t(pic->Width) * size_t(pic->Height) * 4);
  int64_t mismatches = -1;
  const bool same = WaitFor(
      [&] {
        mismatches = Mismatches(Grab(*pic), reference);
        return mismatches == 0;
      },
      std::chrono::seconds(60));
  const QImage shown = Grab(*pic);
  shown.save(QString::fromStdString(log + "-rest.png"));
  if (const char* dir = std::getenv("E2E_SCREENSHOTS"))
    shown.save(
        QString::fromStdString(std::string(dir) + "/" + c.Name + "-at-" + c.Factor + ".png"));
  EXPECT_TRUE(same) << mismatches << " pixels differ from fieldlines render --size " << pic->Width
                    << "x" << pic->Height << " --ppu " << ppu;
  EXPECT_GT(ColouredPixels(shown), 100) << "the picture is blank";
  if (c.Ratio == 2.0) {
    EXPECT_GT(MixedBlocks(shown), 100) << "the picture is enlarged, not sharp";
  }
  Stop(pid);
}

INSTANTIATE_TEST_SUITE_P(Scaled, ScaledEndToEnd,
                         testing::Values(ScaledCase{"flyview-a", WindowKind::Panel, "2", 2.0},
                                         ScaledCase{"stereoview", WindowKind::Stereo, "2", 2.0},
                                         ScaledCase{"flyview-a", WindowKind::Panel, "1.5", 1.5},
                                         ScaledCase{"stereoview", WindowKind::Stereo, "1.5", 1.5}),
                         ScaledName);
// ---- End of scaled desktops --------------------------------------------------------------

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  char dir_template[] = "/tmp/fieldlines-e2e-XXXXXX";
  g_log_dir = mkdtemp(dir_template);
  std::printf("e2e logs and screenshots in %s\n", g_log_dir.c_str());
  // The test drives the programs through XTEST (xdotool).
  XSession session({.Width = kScreenW, .Height = kScreenH, .Extensions = {"XTEST"}}, g_log_dir);
  g_session = &session;
  qputenv("QT_QPA_PLATFORM", "xcb");
  std::unique_ptr<QGuiApplication> app;
  if (session.Ready()) app = std::make_unique<QGuiApplication>(argc, argv);
  int result = RUN_ALL_TESTS();
  app.reset();
  g_session = nullptr;
  return result;
}
