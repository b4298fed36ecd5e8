// fieldview run for real on a private X server (Xvfb at 96 dpi with openbox), driven with
// real X input through xdotool and checked on screenshots against `fieldlines`: the picture
// at rest is what the command that Ctrl+C copies draws, before and after a flight and a
// turn; a rewritten scene file shows the new scene, an invalid one keeps the old picture
// under its message; a held key flies while a slow rebuild runs; Save picture and Export
// points write what the tool writes; a bad command line is refused before any window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/shell_words.h"
#include "testing/x_session.h"
#include "tests/e2e/pictures.h"
#include "tests/e2e/x_record.h"

namespace {

constexpr int kScreenW = 1600;
constexpr int kScreenH = 1000;

std::string g_bin_dir = E2E_BIN_DIR;
std::string g_log_dir;
XSession* g_session = nullptr;

void Xdotool(const std::string& arguments) { Run("xdotool " + arguments + " 2>/dev/null"); }

// The first visible window of that title, as xdotool names it, or "".
std::string VisibleWindow(const std::string& title) {
  const std::string found =
      Run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
  return found.substr(0, found.find('\n'));
}

// Waits for one: its name, or "" when none came.
std::string WaitForWindow(const std::string& title) {
  std::string id;
  WaitFor([&] { return !(id = VisibleWindow(title)).empty(); });
  return id;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a file whole under another name and renames it over path, as editors save.
void SaveAs(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".saving";
  std::ofstream(temporary, std::ios::binary) << text;
  std::rename(temporary.c_str(), path.c_str());
}

std::string Preset(const std::string& name) {
  return ReadFile(std::string(E2E_SCENES_DIR) + "/" + name);
}

// Runs a program with an argument list (no shell between) and waits for it; its exit status.
int RunArgs(const std::vector<std::string>& argv, const std::string& log) {
  const pid_t pid = Spawn(argv, log);
  const std::optional<int> status = WaitForExit(pid, std::chrono::seconds(120));
  if (!status) Stop(pid);
  return status.value_or(-1);
}

// One run of fieldview on a scene file of the test's own.
class FieldviewRun {
 public:
  FieldviewRun(const std::string& name, const std::string& scene_text)
      : name_(name), scene_(g_log_dir + "/" + name + ".toml") {
    SaveAs(scene_, scene_text);
    const std::string config = g_log_dir + "/" + name + "-config";
    mkdir(config.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);  // no settings of an earlier run
    pid_ = Spawn({g_bin_dir + "/fieldview", scene_}, g_log_dir + "/" + name + ".log");
  }
  ~FieldviewRun() { Stop(pid_); }

  const std::string& Scene() const { return scene_; }
  const std::string& Name() const { return name_; }
  pid_t Pid() const { return pid_; }

  bool FindWindow() {
    return WaitFor([&] {
      std::optional<unsigned long> id = ::FindWindow(pid_);
      if (!id) return false;
      std::optional<WindowGeometry> g = GeometryOf(*id);
      if (!g || g->Width < 640) return false;
      window_id_ = *id;
      window_ = *g;
      return true;
    });
  }
  void Activate() { Xdotool("windowactivate --sync " + std::to_string(window_id_)); }

  // F with the pointer at a corner of the picture, then waits until the window holds the
  // pointer, which it takes from there to put it where it reads the mouse's travel: the moves
  // after it turn the camera rather than arrive before the hold. The picture's place is known
  // once a command was rendered.
  bool Fly() {
    const int x0 = picture_.X + 20, y0 = picture_.Y + 20;
    Xdotool("mousemove " + std::to_string(x0) + " " + std::to_string(y0));
    Xdotool("key f");
    return WaitFor([&] {
      int x = x0, y = y0;
      std::sscanf(Run("xdotool getmouselocation 2>/dev/null").c_str(), "x:%d y:%d", &x, &y);
      return x != x0 || y != y0;
    });
  }

  // Waits for the dialog of that title, then types the path into it and presses Return.
  bool AnswerFileDialog(const std::string& title, const std::string& path) {
    const std::string dialog = WaitForWindow(title);
    if (dialog.empty()) return false;
    Xdotool("windowactivate --sync " + dialog + " key ctrl+a type --delay 5 '" + path + "'");
    Xdotool("key Return");
    return true;
  }

  // The same, with a size typed into the dialog's size row first (Alt+C: its custom width,
  // Tab: its height).
  bool AnswerFileDialog(const std::string& title, const std::string& path, int w, int h) {
    const std::string dialog = WaitForWindow(title);
    if (dialog.empty()) return false;
    Xdotool("windowactivate --sync " + dialog + " key alt+c ctrl+a type --delay 5 " +
            std::to_string(w));
    Xdotool("key Tab ctrl+a type --delay 5 " + std::to_string(h));
    // Alt+N: back to the file's name.
    Xdotool("key alt+n ctrl+a type --delay 5 '" + path + "'");
    Xdotool("key Return");
    return true;
  }

  // The command on the clipboard after Ctrl+C, as words.
  std::vector<std::string> CopyCommand() {
    Run("xclip -selection clipboard -i /dev/null >/dev/null 2>&1");  // empty it first
    Activate();
    Xdotool("key ctrl+c");
    std::vector<std::string> words;
    WaitFor(
        [&] {
          words = ShellWords(Run("xclip -selection clipboard -o 2>/dev/null"));
          return words.size() > 2;
        },
        std::chrono::seconds(10));
    return words;
  }

  // The picture the words draw, raw; and where the picture lies in the window, from its
  // size (its top left is the client area's left edge, right under the menu bar).
  std::vector<uint8_t> Render(std::vector<std::string> words, const std::string& tag) {
    if (words.size() < 3 || words[0] != "fieldlines") return {};
    words[0] = g_bin_dir + "/fieldlines";
    const std::string out = g_log_dir + "/" + name_ + "-" + tag + ".raw";
    words.insert(words.end(), {"--format", "raw", "--out", out});
    if (RunArgs(words, g_log_dir + "/" + name_ + "-" + tag + ".render.log") != 0) return {};
    for (size_t k = 0; k + 1 < words.size(); ++k)
      if (words[k] == "--size")
        std::sscanf(words[k + 1].c_str(), "%dx%d", &picture_.Width, &picture_.Height);
    picture_.X = window_.X;
    picture_.Y = window_.Y + MenuHeight();
    return std::vector<uint8_t>(
        std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(out, std::ios::binary)),
        {});
  }

  // The menu bar: the light grey rows at the top of the window's left edge (grey, not the
  // white of a picture on paper).
  int MenuHeight() const {
    const QImage column = Grab({window_.X, window_.Y, 1, window_.Height});
    int top = 0;
    while (top < column.height()) {
      const QRgb c = column.pixel(0, top);
      if (!(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 0x80 && qRed(c) < 0xff))
        break;
      ++top;
    }
    return top;
  }

  QImage Shown() const { return Grab(picture_); }
  const WindowGeometry& Picture() const { return picture_; }
  const WindowGeometry& Window() const { return window_; }

  // Copies the view, renders the command and waits until the screen shows that picture;
  // again and again until both agree (the view may still be settling).
  bool ShowsItsCommand(const std::string& tag, int64_t* mismatches,
                       std::vector<std::string>* command = nullptr) {
    return WaitFor(
        [&] {
          const std::vector<std::string> words = CopyCommand();
          const std::vector<uint8_t> raw = Render(words, tag);
          *mismatches = Mismatches(Shown(), raw);
          if (command) *command = words;
          if (*mismatches != 0)
            Grab(window_).save(
                QString::fromStdString(g_log_dir + "/" + name_ + "-" + tag + ".png"));
          return *mismatches == 0;
        },
        std::chrono::seconds(60));
  }

 private:
  std::string name_;
  std::string scene_;
  pid_t pid_ = 0;
  unsigned long window_id_ = 0;
  WindowGeometry window_;
  WindowGeometry picture_;
};

int64_t PixelsOf(const QImage& image, QRgb colour) {
  int64_t n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == colour;
  return n;
}

std::string Recoloured(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class FieldviewEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_session, nullptr);
    ASSERT_TRUE(g_session->Ready()) << "no X session; see " << g_log_dir;
  }
};

TEST_F(FieldviewEndToEnd, ThePictureIsTheCopiedCommandsBeforeAndAfterAFlightAndATurn) {
  FieldviewRun run("flight", Preset("dipole.toml"));
  ASSERT_TRUE(run.FindWindow()) << "no window appeared";
  int64_t mismatches = -1;
  std::vector<std::string> start;
  ASSERT_TRUE(run.ShowsItsCommand("start", &mismatches, &start))
      << mismatches << " pixels differ from the copied command's picture";
  EXPECT_GT(PixelsOf(run.Shown(), 0xFF0000), 1000) << "the dipole's red lines are missing";
  const QImage rest = run.Shown();

  // A flight forward and a turn of the mouse, then the view at rest again.
  run.Activate();
  Xdotool("keydown Up");
  EXPECT_TRUE(WaitFor([&] { return run.Shown() != rest; })) << "Up did not fly";
  Xdotool("keyup Up");
  ASSERT_TRUE(run.Fly()) << "F did not hold the pointer";  // the pointer turns the camera
  Xdotool("mousemove_relative -- 60 -25");
  std::vector<std::string> moved;
  ASSERT_TRUE(run.ShowsItsCommand("moved", &mismatches, &moved))
      << mismatches << " pixels differ after the flight";
  auto value = [](const std::vector<std::string>& words, const std::string& option) {
    for (size_t k = 0; k < words.size(); ++k) {
      if (words[k] == option && k + 1 < words.size()) return words[k + 1];
      if (words[k].rfind(option + "=", 0) == 0) return words[k].substr(option.size() + 1);
    }
    return std::string();
  };
  EXPECT_NE(value(moved, "--pos"), value(start, "--pos")) << "the copied view did not fly";
  EXPECT_NE(value(moved, "--forward"), value(start, "--forward")) << "the copied view did not turn";
  EXPECT_NE(run.Shown(), rest);

  // Another renderer, colour by strength, then the anaglyph: each the command's picture.
  run.Activate();
  Xdotool("key 4 c");
  std::vector<std::string> styled;
  ASSERT_TRUE(run.ShowsItsCommand("styled", &mismatches, &styled)) << mismatches;
  EXPECT_EQ(value(styled, "--renderer"), "pixels-nearest");
  EXPECT_EQ(value(styled, "--colour"), "strength");
  Xdotool("key a");
  std::vector<std::string> anaglyph;
  ASSERT_TRUE(run.ShowsItsCommand("anaglyph", &mismatches, &anaglyph)) << mismatches;
  EXPECT_NE(std::find(anaglyph.begin(), anaglyph.end(), "--anaglyph"), anaglyph.end());
}

// A frame of the picture, not a repaint of a strip of the window (the status bar's message
// going, and the strip beside the panel with it).
bool PictureFrame(const Request& r) {
  return ProgramPicture(r) && (r.Presented || (r.Width >= 100 && r.Height >= 100));
}

int64_t PictureFrames(RequestLog& log) {
  const std::vector<Request>& r = log.Read();
  return std::count_if(r.begin(), r.end(), PictureFrame);
}

// Turns that tilt the camera off the vertical, then rest: a few seconds of ticks show no
// frame, and the copied view stays the same to its last digit.
TEST_F(FieldviewEndToEnd, AfterATiltedTurnTheWindowRests) {
  FieldviewRun run("tilted", Preset("dipole.toml"));
  ASSERT_TRUE(run.FindWindow()) << "no window appeared";
  int64_t mismatches = -1;
  ASSERT_TRUE(run.ShowsItsCommand("start", &mismatches)) << mismatches;
  RequestLog log(run.Pid());
  ASSERT_TRUE(log.Ready()) << "the X server records no requests of fieldview";
  run.Activate();
  ASSERT_TRUE(run.Fly()) << "F did not hold the pointer";
  for (const char* move : {"6 0", "0 4", "7 3", "-4 -6"}) {
    const int64_t before = PictureFrames(log);
    Xdotool(std::string("mousemove_relative -- ") + move);
    ASSERT_TRUE(WaitFor([&] { return PictureFrames(log) > before; }))
        << "the move " << move << " showed no frame";
  }
  std::vector<std::string> first;
  ASSERT_TRUE(run.ShowsItsCommand("tilted", &mismatches, &first)) << mismatches;
  // The copy's Ctrl may have flown a tick: still again, as far as the record has come.
  ASSERT_TRUE(WaitFor([&] { return TicksSinceLastFrame(log.Read(), PictureFrame) >= 30; }))
      << "frames go on after the turns";
  first = run.CopyCommand();
  ASSERT_TRUE(WaitFor([&] { return TicksSinceLastFrame(log.Read(), PictureFrame) >= 30; }));
  const int64_t frames = PictureFrames(log);
  const int64_t ticks = log.Count(Asked::PointerRead);
  ASSERT_TRUE(WaitFor([&] { return log.Count(Asked::PointerRead) >= ticks + 180; }))
      << "the window does not tick";
  EXPECT_EQ(PictureFrames(log), frames) << "frames shown at rest";
  EXPECT_EQ(run.CopyCommand(), first);
}

TEST_F(FieldviewEndToEnd, ALiveFileShowsItsNewSceneAndAnInvalidOneItsMessage) {
  FieldviewRun run("live", Preset("dipole.toml"));
  ASSERT_TRUE(run.FindWindow());
  int64_t mismatches = -1;
  ASSERT_TRUE(run.ShowsItsCommand("before", &mismatches)) << mismatches;

  // Saved in green: the new scene replaces the old one, the camera where it was.
  SaveAs(run.Scene(), Recoloured(Preset("dipole.toml"), "#ff0000", "#00ff00"));
  EXPECT_TRUE(WaitFor([&] { return PixelsOf(run.Shown(), 0x00FF00) > 1000; }))
      << "the green scene did not appear";
  ASSERT_TRUE(run.ShowsItsCommand("green", &mismatches)) << mismatches;
  const QImage green = run.Shown();

  // An invalid save: a bar over the picture names the file, the line and the column; below
  // it the green scene stays.
  SaveAs(run.Scene(), Recoloured(Preset("dipole.toml"), "#ff0000", "#00ff0"));
  const WindowGeometry pic = run.Picture();
  int bar = 0;
  EXPECT_TRUE(WaitFor([&] {
    const QImage column = Grab({pic.X + 2, pic.Y, 1, pic.Height});
    bar = 0;
    while (bar < column.height() && (column.pixel(0, bar) & 0xFFFFFF) == 0xF2D48C) ++bar;
    return bar > 10;
  })) << "no message bar over the picture";
  const QImage shown = run.Shown();
  EXPECT_EQ(shown.copy(0, bar + 2, shown.width(), shown.height() - bar - 2),
            green.copy(0, bar + 2, green.width(), green.height() - bar - 2))
      << "the picture under the message changed";

  // The next valid save clears the bar and shows its scene.
  SaveAs(run.Scene(), Recoloured(Preset("dipole.toml"), "#ff0000", "#0000ff"));
  EXPECT_TRUE(WaitFor([&] { return PixelsOf(run.Shown(), 0x0000FF) > 1000; }));
  EXPECT_TRUE(run.ShowsItsCommand("blue", &mismatches)) << mismatches;
}

// A scene that takes seconds to trace on every core: many charges make every step slow.
std::string SlowScene() {
  std::ostringstream s;
  s << "[field]\nstep = 0.002\nseeding = \"flux\"\nlines = 2000\nbound = 3.0\n";
  s << "[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1.0\ncolour = \"#00ff00\"\n";
  for (int k = 0; k < 900; ++k)
    s << "[[charge]]\nat = [" << 1.5 + 0.01 * (k % 30) << ", " << -0.15 + 0.01 * (k / 30)
      << ", 0.3]\nq = -0.001\ncolour = \"#00ff00\"\n";
  s << "[view]\npos = [-0.9, 0.0, 0.0]\n";
  return s.str();
}

TEST_F(FieldviewEndToEnd, AHeldKeyFliesWhileASlowRebuildRuns) {
  FieldviewRun run("slow", Preset("dipole.toml"));
  ASSERT_TRUE(run.FindWindow());
  int64_t mismatches = -1;
  ASSERT_TRUE(run.ShowsItsCommand("before", &mismatches)) << mismatches;

  SaveAs(run.Scene(), SlowScene());
  run.Activate();
  Xdotool("keydown Down");
  // While the slow scene traces, the red one flies on: distinct pictures, none green.
  std::set<QByteArray> seen;
  bool green = false;
  WaitFor([&] {
    const QImage shown = run.Shown();
    green = green || PixelsOf(shown, 0x00FF00) > 0;
    seen.insert(QByteArray(reinterpret_cast<const char*>(shown.constBits()), shown.sizeInBytes()));
    return seen.size() >= 5 || green;
  });
  Xdotool("keyup Down");
  EXPECT_GE(seen.size(), 5u) << "the picture stopped while the scene rebuilt";
  EXPECT_FALSE(green) << "the slow scene finished before the flight was seen";
  // Then the slow scene replaces it, whole.
  EXPECT_TRUE(
      WaitFor([&] { return PixelsOf(run.Shown(), 0x00FF00) > 1000; }, std::chrono::seconds(120)));
}

TEST_F(FieldviewEndToEnd, SavePictureAndExportPointsWriteWhatTheToolWrites) {
  FieldviewRun run("save", Preset("quadrupole.toml"));
  ASSERT_TRUE(run.FindWindow());
  int64_t mismatches = -1;
  std::vector<std::string> command;
  ASSERT_TRUE(run.ShowsItsCommand("rest", &mismatches, &command)) << mismatches;
  Xdotool("key Escape");  // paused: the view stays as copied

  // Copy picture: the clipboard's image is the picture itself.
  run.Activate();
  Xdotool("key ctrl+shift+c");
  const std::vector<uint8_t> rest_raw = run.Render(command, "rest-again");
  QImage copied;
  EXPECT_TRUE(WaitFor([&] {
    const std::string bytes = ::Run("xclip -selection clipboard -t image/png -o 2>/dev/null");
    copied =
        QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "PNG")
            .convertToFormat(QImage::Format_RGB32);
    return !copied.isNull();
  })) << "no picture on the clipboard";
  EXPECT_EQ(Mismatches(copied, rest_raw), 0) << "the copied picture is not the view's";

  const std::string png = g_log_dir + "/saved picture.png";
  run.Activate();
  Xdotool("key ctrl+s");
  ASSERT_TRUE(run.AnswerFileDialog("Save picture", png)) << "no dialog to save the picture";
  EXPECT_TRUE(WaitFor([&] { return !ReadFile(png).empty(); })) << "no picture was saved";
  std::vector<std::string> render = command;
  render[0] = g_bin_dir + "/fieldlines";
  const std::string tool_png = g_log_dir + "/tool picture.png";
  render.insert(render.end(), {"--out", tool_png});
  ASSERT_EQ(RunArgs(render, g_log_dir + "/save-render.log"), 0);
  EXPECT_EQ(ReadFile(png), ReadFile(tool_png)) << "the saved picture is not the tool's";

  const std::string ply = g_log_dir + "/exported points.ply";
  run.Activate();
  Xdotool("key ctrl+e");
  ASSERT_TRUE(run.AnswerFileDialog("Export points", ply)) << "no dialog to export the points";
  EXPECT_TRUE(WaitFor([&] { return !ReadFile(ply).empty(); })) << "no points were exported";
  const std::string tool_ply = g_log_dir + "/tool points.ply";
  ASSERT_EQ(RunArgs({g_bin_dir + "/fieldlines", "trace", "--scene", run.Scene(), "--out", tool_ply},
                    g_log_dir + "/save-trace.log"),
            0);
  EXPECT_EQ(ReadFile(ply), ReadFile(tool_ply)) << "the exported points are not the tool's";
}

// The value of an option in a command's words ("--pos X" or "--pos=X").
std::string OptionValue(const std::vector<std::string>& words, const std::string& option) {
  for (size_t k = 0; k < words.size(); ++k) {
    if (words[k] == option && k + 1 < words.size()) return words[k + 1];
    if (words[k].rfind(option + "=", 0) == 0) return words[k].substr(option.size() + 1);
  }
  return std::string();
}

struct TypedSizeCase {
  const char* preset;
  int w, h;
};

// Save picture at a size typed into its dialog writes what the copied command draws with
// that --size: a cloud of discs, and a teaching picture whose contours follow the size.
TEST_F(FieldviewEndToEnd, SavePictureAtATypedSizeWritesTheToolsPictureAtThatSize) {
  const TypedSizeCase cases[] = {{"quadrupole.toml", 640, 400}, {"dipole_plane.toml", 333, 517}};
  for (const TypedSizeCase& c : cases) {
    const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
    FieldviewRun run("sized-" + std::to_string(&c - cases), Preset(c.preset));
    ASSERT_TRUE(run.FindWindow()) << c.preset;
    int64_t mismatches = -1;
    std::vector<std::string> command;
    ASSERT_TRUE(run.ShowsItsCommand("rest", &mismatches, &command)) << c.preset << mismatches;
    Xdotool("key Escape");  // paused: the view stays as copied
    ASSERT_NE(OptionValue(command, "--size"), size);

    const std::string png = g_log_dir + "/" + run.Name() + " saved.png";
    run.Activate();
    Xdotool("key ctrl+s");
    ASSERT_TRUE(run.AnswerFileDialog("Save picture", png, c.w, c.h)) << "no dialog to save";
    EXPECT_TRUE(WaitFor([&] { return !ReadFile(png).empty(); })) << c.preset << ": nothing saved";
    std::vector<std::string> render = command;
    render[0] = g_bin_dir + "/fieldlines";
    for (size_t k = 0; k + 1 < render.size(); ++k)
      if (render[k] == "--size") render[k + 1] = size;
    const std::string tool_png = g_log_dir + "/" + run.Name() + " tool.png";
    render.insert(render.end(), {"--out", tool_png});
    ASSERT_EQ(RunArgs(render, g_log_dir + "/" + run.Name() + "-render.log"), 0);
    EXPECT_TRUE(ReadFile(png) == ReadFile(tool_png))
        << c.preset << ": the picture saved at " << size << " is not the tool's";
  }
}

// Help holds Keys (F1) and About fieldview, each a window of its own that Esc closes.
TEST_F(FieldviewEndToEnd, TheHelpMenuOpensTheKeysAndAbout) {
  FieldviewRun run("help", Preset("dipole.toml"));
  ASSERT_TRUE(run.FindWindow());
  const std::pair<const char*, const char*> items[] = {{"k", "Keys"}, {"a", "About fieldview"}};
  for (const auto& [key, title] : items) {
    run.Activate();
    Xdotool("key Escape alt+h");
    Xdotool(std::string("key ") + key);
    const std::string dialog = WaitForWindow(title);
    ASSERT_FALSE(dialog.empty()) << "Help gives no " << title << " window";
    Xdotool("windowactivate --sync " + dialog + " key Escape");
    EXPECT_TRUE(WaitFor([&] { return VisibleWindow(title).empty(); })) << title << " stays open";
  }
}

TEST_F(FieldviewEndToEnd, APanelValueRebuildsTheSceneAsTheCommandSays) {
  FieldviewRun run("panel", Preset("quadrupole.toml"));
  ASSERT_TRUE(run.FindWindow());
  int64_t mismatches = -1;
  std::vector<std::string> before;
  ASSERT_TRUE(run.ShowsItsCommand("before", &mismatches, &before)) << mismatches;
  const QImage shown = run.Shown();

  // Tab from the picture to the step's spin box, then to the power's; a typed power.
  run.Activate();
  Xdotool("key Escape Tab Tab ctrl+a");
  Xdotool("type --delay 20 3.5");
  Xdotool("key Return");
  EXPECT_TRUE(WaitFor([&] { return run.Shown() != shown; })) << "the power rebuilt nothing";
  // Back to the picture, where Ctrl+C copies the view (in the spin box it copies the text).
  const WindowGeometry& pic = run.Picture();
  Xdotool("mousemove " + std::to_string(pic.X + pic.Width / 2) + " " +
          std::to_string(pic.Y + pic.Height / 2) + " click 1");
  std::vector<std::string> after;
  ASSERT_TRUE(run.ShowsItsCommand("after", &mismatches, &after)) << mismatches;
  EXPECT_EQ(OptionValue(after, "--power"), "3.5");
  EXPECT_EQ(OptionValue(after, "--step"), OptionValue(before, "--step"));
}

// A plane scene with equipotentials, arrows and white paper opens square-on, and what the
// window shows is what the tool draws of the copied command.
// A scene without a view opens framed along +x; a person orbits it with the left button,
// comes closer with the wheel, moves it with the right button, flies with F and frames it
// again with Z: each time the picture is the copied command's.
TEST_F(FieldviewEndToEnd, AnOrbitOfASceneWithoutAViewIsTheCopiedCommandsPicture) {
  FieldviewRun run("orbit",
                   "name = \"Two opposite charges\"\n[field]\nlines = 30\n"
                   "[[charge]]\nat = [0.0, -0.1, 0.0]\nq = 1.0\n"
                   "[[charge]]\nat = [0.0, 0.1, 0.0]\nq = -1.0\n");
  ASSERT_TRUE(run.FindWindow());
  int64_t mismatches = -1;
  std::vector<std::string> framed, turned, closer, moved, flown, again;
  ASSERT_TRUE(run.ShowsItsCommand("framed", &mismatches, &framed)) << mismatches;
  EXPECT_EQ(OptionValue(framed, "--forward"), "1,0,0");
  EXPECT_GT(PixelsOf(run.Shown(), 0xFF0000), 1000) << "the lines are not in the picture";
  auto distance = [](const std::vector<std::string>& words) {
    double x = 0, y = 0, z = 0;
    std::sscanf(OptionValue(words, "--pos").c_str(), "%lf,%lf,%lf", &x, &y, &z);
    return std::sqrt(x * x + y * y + z * z);  // from the charges' middle, the origin
  };
  const WindowGeometry& picture = run.Picture();
  const std::string middle = std::to_string(picture.X + picture.Width / 2) + " " +
                             std::to_string(picture.Y + picture.Height / 2);
  run.Activate();
  Xdotool("mousemove " + middle +
          " mousedown 1 mousemove_relative -- 20 0 mousemove_relative -- 20 10 mouseup 1");
  ASSERT_TRUE(run.ShowsItsCommand("turned", &mismatches, &turned)) << mismatches;
  EXPECT_NE(OptionValue(turned, "--forward"), OptionValue(framed, "--forward"));
  EXPECT_NEAR(distance(turned), distance(framed), 1e-9) << "the orbit left its centre";
  Xdotool("mousemove " + middle + " click 4 click 4");
  ASSERT_TRUE(run.ShowsItsCommand("closer", &mismatches, &closer)) << mismatches;
  EXPECT_NEAR(distance(closer), distance(framed) * 0.85 * 0.85, 1e-9);
  Xdotool("mousemove " + middle + " mousedown 3 mousemove_relative -- 30 20 mouseup 3");
  ASSERT_TRUE(run.ShowsItsCommand("moved", &mismatches, &moved)) << mismatches;
  EXPECT_EQ(OptionValue(moved, "--forward"), OptionValue(closer, "--forward"));
  EXPECT_NE(OptionValue(moved, "--pos"), OptionValue(closer, "--pos"));
  ASSERT_TRUE(run.Fly()) << "F did not hold the pointer";
  Xdotool("mousemove_relative -- 25 0");
  EXPECT_TRUE(WaitFor([&] {
    return OptionValue(run.CopyCommand(), "--forward") != OptionValue(moved, "--forward");
  })) << "F does not fly";
  Xdotool("key Escape");
  ASSERT_TRUE(run.ShowsItsCommand("flown", &mismatches, &flown)) << mismatches;
  Xdotool("key z");
  ASSERT_TRUE(run.ShowsItsCommand("again", &mismatches, &again)) << mismatches;
  EXPECT_EQ(OptionValue(again, "--forward"), OptionValue(flown, "--forward"));
}

// A person builds on a scene: N puts a charge under the pointer, a drag moves it, PageUp
// changes its q and Ctrl+Z undoes that, Ctrl+Shift+S saves. The saved file keeps its
// comments and traces as the scene on the screen, and the picture is the copied command's.
TEST_F(FieldviewEndToEnd, AChargeIsPlacedMovedChangedUndoneAndSaved) {
  const std::string text =
      "# two charges to build on\n[field]\nlines = 20\n[[charge]]\nat = [0.0, -0.1, 0.0]"
      "   # the positive one\nq = 1.0\n[[charge]]\nat = [0.0, 0.1, 0.0]\nq = -1.0\n"
      "[view]\npos = [-1.0, 0.0, 0.0]\n";
  FieldviewRun run("build", text);
  ASSERT_TRUE(run.FindWindow());
  int64_t mismatches = -1;
  ASSERT_TRUE(run.ShowsItsCommand("start", &mismatches)) << mismatches;
  const WindowGeometry& picture = run.Picture();
  const int x = picture.X + picture.Width / 2 + 150, y = picture.Y + picture.Height / 2 - 100;
  run.Activate();
  Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
  Xdotool("mousemove " + std::to_string(x + 1) + " " + std::to_string(y));
  Xdotool("key n");
  Xdotool("mousedown 1 mousemove_relative -- 20 10 mousemove_relative -- 20 10 mouseup 1");
  Xdotool("key Prior ctrl+z");
  // A click on empty space lets go of the charge (and its ring).
  Xdotool("mousemove " + std::to_string(picture.X + 10) + " " + std::to_string(picture.Y + 10) +
          " click 1");
  Xdotool("key ctrl+shift+s");
  std::string saved;
  ASSERT_TRUE(WaitFor([&] {
    saved = ReadFile(run.Scene());
    return saved.find("[[charge]]", saved.rfind("q = -1.0")) != std::string::npos;
  })) << "no charge was saved: "
      << saved;
  EXPECT_NE(saved.find("# two charges to build on"), std::string::npos) << saved;
  EXPECT_NE(saved.find("# the positive one"), std::string::npos) << saved;
  EXPECT_EQ(saved.substr(saved.rfind("q = ")), saved.substr(saved.rfind("q = 1.0"))) << saved;
  std::vector<std::string> command;
  ASSERT_TRUE(run.ShowsItsCommand("built", &mismatches, &command)) << mismatches;
  // The points on the screen are the saved file's.
  const std::string ply = g_log_dir + "/built points.ply";
  run.Activate();
  Xdotool("key ctrl+e");
  ASSERT_TRUE(run.AnswerFileDialog("Export points", ply)) << "no dialog to export the points";
  EXPECT_TRUE(WaitFor([&] { return !ReadFile(ply).empty(); }));
  const std::string tool_ply = g_log_dir + "/built tool points.ply";
  ASSERT_EQ(RunArgs({g_bin_dir + "/fieldlines", "trace", "--scene", run.Scene(), "--out", tool_ply},
                    g_log_dir + "/built-trace.log"),
            0);
  EXPECT_EQ(ReadFile(ply), ReadFile(tool_ply)) << "the points shown are not the saved scene's";
  // A new edit is not lost by quitting: the window asks, and Cancel keeps it open.
  run.Activate();
  Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y + 60) + " key n ctrl+q");
  const std::string asked = WaitForWindow("Quit");
  ASSERT_FALSE(asked.empty()) << "quitting with an edit not saved asked nothing";
  Xdotool("windowactivate --sync " + asked + " key Escape");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindow("Quit").empty(); }));
  EXPECT_TRUE(::FindWindow(run.Pid()).has_value()) << "the window went with the edit";
}

TEST_F(FieldviewEndToEnd, APlaneSceneForTeachingShowsTheToolsPicture) {
  FieldviewRun run("plane", Preset("dipole_plane.toml"));
  ASSERT_TRUE(run.FindWindow());
  int64_t mismatches = -1;
  std::vector<std::string> command;
  ASSERT_TRUE(run.ShowsItsCommand("plane", &mismatches, &command)) << mismatches;
  EXPECT_EQ(OptionValue(command, "--forward"), "-0,-0,-1") << "not square-on to the plane";
  // White paper with lines and contours on it.
  const QImage shown = run.Shown();
  int white = 0;
  for (int y = 0; y < shown.height(); y += 7)
    for (int x = 0; x < shown.width(); x += 7) white += shown.pixel(x, y) == qRgb(255, 255, 255);
  EXPECT_GT(white, (shown.width() / 7) * (shown.height() / 7) / 2) << "not on white";
}

// Esc back into flight after typing in the panel gives the keys to the picture: an arrow
// flies instead of changing the setting that had the keyboard.
TEST_F(FieldviewEndToEnd, ResumingAfterThePanelGivesTheKeysToTheFlight) {
  FieldviewRun run("resume", Preset("dipole.toml"));
  ASSERT_TRUE(run.FindWindow());
  int64_t mismatches = -1;
  ASSERT_TRUE(run.ShowsItsCommand("start", &mismatches)) << mismatches;
  const QImage shown = run.Shown();
  run.Activate();
  Xdotool("key Escape Tab Tab ctrl+a");
  Xdotool("type --delay 20 3.5");
  Xdotool("key Return");
  EXPECT_TRUE(WaitFor([&] { return run.Shown() != shown; })) << "the power rebuilt nothing";
  Xdotool("key Escape");
  const std::vector<std::string> before = run.CopyCommand();
  ASSERT_EQ(OptionValue(before, "--power"), "3.5");
  Xdotool("keydown Up");
  const bool flew = WaitFor(
      [&] { return OptionValue(run.CopyCommand(), "--pos") != OptionValue(before, "--pos"); });
  Xdotool("keyup Up");
  EXPECT_TRUE(flew) << "the arrow did not fly";
  EXPECT_EQ(OptionValue(run.CopyCommand(), "--power"), "3.5") << "the arrow changed the power";
}

// A dialog frees the pointer and pauses the flight: moves of the mouse while it is open turn
// nothing and nothing puts the pointer back; once it closes the window flies as before.
TEST_F(FieldviewEndToEnd, ADialogFreesThePointerAndTheFlightWaits) {
  FieldviewRun run("dialog", Preset("dipole.toml"));
  ASSERT_TRUE(run.FindWindow());
  int64_t mismatches = -1;
  std::vector<std::string> before;
  ASSERT_TRUE(run.ShowsItsCommand("before", &mismatches, &before)) << mismatches;
  RequestLog log(run.Pid());
  ASSERT_TRUE(log.Ready()) << "the X server records no requests of fieldview";
  run.Activate();
  ASSERT_TRUE(run.Fly()) << "F did not hold the pointer";  // held until the dialog opens
  Xdotool("key F1");
  const std::string dialog = WaitForWindow("Keys");
  ASSERT_FALSE(dialog.empty()) << "no Keys dialog";
  const int64_t warps = log.Count(Asked::PointerWarp);
  const int64_t reads = log.Count(Asked::PointerRead);
  for (int k = 0; k < 3; ++k) Xdotool("mousemove_relative -- 30 0");
  // A held pointer would be read and put back at every tick after each move.
  EXPECT_EQ(log.Count(Asked::PointerWarp), warps) << "the pointer was held behind the dialog";
  EXPECT_EQ(log.Count(Asked::PointerRead), reads) << "the flight read the pointer behind it";
  Xdotool("windowactivate --sync " + dialog + " key Escape");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindow("Keys").empty(); })) << "the dialog stays open";
  const std::vector<std::string> after = run.CopyCommand();
  EXPECT_EQ(OptionValue(after, "--forward"), OptionValue(before, "--forward"))
      << "the moves behind the dialog turned the camera";
  EXPECT_EQ(OptionValue(after, "--pos"), OptionValue(before, "--pos"));
  // Flying again: a move turns the camera.
  run.Activate();
  Xdotool("mousemove_relative -- 30 0");
  EXPECT_TRUE(WaitFor([&] {
    return OptionValue(run.CopyCommand(), "--forward") != OptionValue(before, "--forward");
  })) << "the flight does not go on after the dialog";
}

TEST_F(FieldviewEndToEnd, ARecordedFlightIsAPathTheToolFliesToTheSamePicture) {
  FieldviewRun run("record", Preset("dipole.toml"));
  ASSERT_TRUE(run.FindWindow());
  int64_t mismatches = -1;
  ASSERT_TRUE(run.ShowsItsCommand("start", &mismatches)) << mismatches;

  // Ctrl+R, a flight and a turn, Ctrl+R again and the path saved. Each step waits until the
  // window has rested for some ticks, so that the key's last tick is not taken for the
  // turn, and the turn is over before Ctrl goes down (whose chord drops the rows after it).
  RequestLog log(run.Pid());
  ASSERT_TRUE(log.Ready()) << "the X server records no requests of fieldview";
  const auto rested = [&] { return TicksSinceLastFrame(log.Read(), PictureFrame) >= 10; };
  run.Activate();
  ASSERT_TRUE(run.Fly()) << "F did not hold the pointer";
  Xdotool("key ctrl+r");
  const QImage start = run.Shown();
  Xdotool("keydown Up");
  EXPECT_TRUE(WaitFor([&] { return run.Shown() != start; }));
  Xdotool("keyup Up");
  ASSERT_TRUE(WaitFor(rested)) << "the flight goes on after the key";
  const QImage flown = run.Shown();
  Xdotool("mousemove_relative -- 40 0");
  EXPECT_TRUE(WaitFor([&] { return run.Shown() != flown; }));
  ASSERT_TRUE(WaitFor(rested)) << "the turn goes on";
  Xdotool("key ctrl+r");
  const std::string path = g_log_dir + "/recorded flight.csv";
  ASSERT_TRUE(run.AnswerFileDialog("Save flight", path)) << "no dialog to save the flight";
  ASSERT_TRUE(WaitFor([&] { return !ReadFile(path).empty(); })) << "no flight was saved";
  std::vector<std::string> end;
  ASSERT_TRUE(run.ShowsItsCommand("end", &mismatches, &end)) << mismatches;

  // A header and a row a tick; the last row is the camera at the end.
  std::istringstream csv(ReadFile(path));
  std::string line, last;
  std::getline(csv, line);
  EXPECT_EQ(line, "t,x,y,z,fx,fy,fz,ux,uy,uz");
  int rows = 0;
  while (std::getline(csv, line)) last = line, ++rows;
  EXPECT_GT(rows, 2);
  EXPECT_EQ(last.substr(last.find(',') + 1), OptionValue(end, "--pos") + "," +
                                                 OptionValue(end, "--forward") + "," +
                                                 OptionValue(end, "--up"));

  // The tool flies the path; its last frame is the window's picture at the end.
  const std::string frames = g_log_dir + "/record-frames";
  mkdir(frames.c_str(), 0700);
  std::vector<std::string> fly{g_bin_dir + "/fieldlines",
                               "render",
                               "--scene",
                               run.Scene(),
                               "--path",
                               path,
                               "--frames",
                               std::to_string(rows - 1) + ":" + std::to_string(rows)};
  for (const char* option : {"--size", "--ppu", "--view-distance"})
    fly.insert(fly.end(), {option, OptionValue(end, option)});
  fly.insert(fly.end(), {"--out", frames + "/f%05d.png"});
  ASSERT_EQ(RunArgs(fly, g_log_dir + "/record-fly.log"), 0);
  char name[32];
  std::snprintf(name, sizeof name, "/f%05d.png", rows - 1);
  std::vector<std::string> still = end;
  still[0] = g_bin_dir + "/fieldlines";
  still.insert(still.end(), {"--out", g_log_dir + "/record-end.png"});
  ASSERT_EQ(RunArgs(still, g_log_dir + "/record-end.log"), 0);
  EXPECT_EQ(ReadFile(frames + name), ReadFile(g_log_dir + "/record-end.png"))
      << "the path's last frame is not the window's picture";
}

struct RefusalCase {
  std::vector<std::string> args;
  std::string says;  // a part of the one line on standard error
};

TEST(FieldviewCommandLine, ARefusedLineOpensNoWindowAndExitsWithTwo) {
  const std::string bad = g_log_dir + "/bad.toml";
  std::ofstream(bad) << "[field]\nstep = -1.0\n[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1.0\n";
  const RefusalCase cases[] = {
      {{g_log_dir + "/missing.toml"}, "missing.toml"},
      {{bad}, bad + ":2:"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
  };
  // As from a terminal: standard error is the only place for the line (its log file is no
  // terminal, where a message box would be shown too; see the test after this one).
  setenv("FIELDVIEW_NO_MESSAGE_BOX", "1", 1);
  for (const RefusalCase& c : cases) {
    std::vector<std::string> argv{g_bin_dir + "/fieldview"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string log = g_log_dir + "/refused-" + std::to_string(&c - cases) + ".log";
    const pid_t pid = Spawn(argv, log);
    const std::optional<int> status = WaitForExit(pid, std::chrono::seconds(30));
    if (!status) Stop(pid);
    EXPECT_EQ(status.value_or(-1), 2) << c.says;
    const std::string said = ReadFile(log);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(VisibleWindows(pid).empty());
  }
  unsetenv("FIELDVIEW_NO_MESSAGE_BOX");
}

// Started with standard error no terminal (as a file manager starts it), a scene file that
// cannot be read is told in a message box as well as on standard error; closing the box ends
// the program with 2.
TEST(FieldviewCommandLine, ABadSceneWithoutATerminalIsToldInAMessageBox) {
  ASSERT_NE(g_session, nullptr);
  ASSERT_TRUE(g_session->Ready());
  unsetenv("FIELDVIEW_NO_MESSAGE_BOX");
  const std::string bad = g_log_dir + "/bad for the box.toml";
  std::ofstream(bad) << "[field]\nstep = -1.0\n[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 1.0\n";
  const std::string log = g_log_dir + "/box.log";
  const pid_t pid = Spawn({g_bin_dir + "/fieldview", bad}, log);
  const std::string search =
      "xdotool search --onlyvisible --name '^fieldview: the scene cannot be opened$' 2>/dev/null";
  std::string box;
  EXPECT_TRUE(WaitFor([&] {
    box = ::Run(search);
    return !box.empty();
  })) << "no message box";
  EXPECT_NE(ReadFile(log).find(bad + ":2:"), std::string::npos) << ReadFile(log);
  if (!box.empty()) {
    box = box.substr(0, box.find('\n'));
    if (const std::optional<WindowGeometry> g = GeometryOf(std::stoul(box)))
      Grab(*g).save(QString::fromStdString(g_log_dir + "/box.png"));
    Xdotool("windowactivate --sync " + box + " key Escape");
  }
  const std::optional<int> status = WaitForExit(pid, std::chrono::seconds(30));
  if (!status) Stop(pid);
  EXPECT_EQ(status.value_or(-1), 2);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  char dir_template[] = "/tmp/fieldview-e2e-XXXXXX";
  g_log_dir = mkdtemp(dir_template);
  std::printf("fieldview e2e logs and screenshots in %s\n", g_log_dir.c_str());
  // fieldview's requests are watched through RECORD, and the test drives it through XTEST
  // (xdotool).
  XSession session({.Width = kScreenW, .Height = kScreenH, .Extensions = {"RECORD", "XTEST"}},
                   g_log_dir);
  g_session = &session;
  qputenv("QT_QPA_PLATFORM", "xcb");
  std::unique_ptr<QGuiApplication> app;
  if (session.Ready()) app = std::make_unique<QGuiApplication>(argc, argv);
  int result = RUN_ALL_TESTS();
  app.reset();
  g_session = nullptr;
  return result;
}
