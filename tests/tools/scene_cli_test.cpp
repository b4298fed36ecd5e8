// The tool on scene files, run as a user runs it: errors, the dipole against its program,
// flights and orbits, videos, and the per-charge report.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_table/start_state.h"
#include "raster/charge_discs.h"
#include "raster/renderer.h"
#include "scene/scene_trace.h"
#include "tool_run.h"
#include "viewer/array_view.h"

namespace {

// Puts a blank after each argument and quotes nothing, so the result serves failure messages only;
// RunFieldlines does its own quoting.
std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& a : args) joined += a + " ";
  return joined;
}

// True when the first newline is also the last character. The test for empty text is needed: there
// find gives npos and size() - 1 wraps round to the same value, so silence would pass as one line.
bool OneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

// The stream is a temporary, closed at the end of the statement, so the whole text is on disk
// before the tool is started. Binary mode keeps the newlines as given.
void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// flyview-a's two charges and start-up settings as a scene file of ring seeding.
std::string FlyviewADipole() {
  const StartupSettings s = StartupSettingsFor(kFlyviewA);
  char text[512];
  // %.17g writes enough digits for a double to be read back with the same bits. The byte
  // comparison with the program's own trace depends on that: power or step off in the last place
  // could move every point.
  std::snprintf(text, sizeof text,
                "name = \"dipole\"\n[field]\npower = %.17g\nstep = %.17g\nseeding = \"rings\"\n"
                "[[charge]]\nat = [0.0, -0.1, 0.0]\nq = 1.0\ncolour = \"#ff0000\"\n"
                "[[charge]]\nat = [0.0, 0.1, 0.0]\nq = -1.0\ncolour = \"#ff0000\"\n",
                s.FallDownPower, s.IntegStep);
  return text;
}

// The charges sum to 2 - 1 + 1 = 2, above zero, so lines start at charges 1 and 3 and none at
// charge 2. The stats test relies on this and on the bound being near enough for some lines to
// leave.
const char* kThreeCharges =
    "name = \"three\"\n[field]\nstep = 0.01\nlines = 30\nbound = 0.6\n"
    "[[charge]]\nat = [0.0, 0.0, 0.0]\nq = 2.0\n"
    "[[charge]]\nat = [0.0, 0.2, 0.0]\nq = -1.0\n"
    "[[charge]]\nat = [0.0, -0.3, 0.0]\nq = 1.0\n";

// A file that cannot be read as a scene, or a flight path that cannot be flown: status
// 2, one line naming the file and the place, nothing written.
TEST(SceneTool, BadFilesGiveOneLineAndWriteNothing) {
  struct Case {
    std::string scene;              // the scene file's text
    std::string path;               // a flight path's text, or none
    std::vector<std::string> args;  // after the verb's --scene s.toml
    std::string place;              // the start of the message after "fieldlines: "
  };
  const std::string good = FlyviewADipole();
  const Case cases[] = {
      {"this is = = not toml", "", {"trace", "--out", "x.ply"}, "s.toml:1:"},
      {good + "[field]\nstepp = 0.1\n", "", {"render", "--out", "x.png"}, "s.toml:"},
      {"[field]\nstep = 0.01\n", "", {"stats", "--out", "x.txt"}, "s.toml"},
      {good, "", {"trace", "--step", "-1", "--out", "x.ply"}, "--step"},
      {good, "", {"trace", "--lines", "100000", "--out", "x.ply"}, "--lines"},
      {good, "", {"trace", "--step", "0.5", "--out", "x.ply"}, "s.toml with the options given"},
      {good,
       "t,x,y,z,fx,fy,fz,ux,uy,uz\n0,0,0,0,1,0,0,0,0,1\n1,0,0,0,1,0,0\n",
       {"render", "--path", "f.csv", "--out", "f%02d.png"},
       "f.csv:3:"},
      {good, "t,x,y,z\n0,0,0,0\n", {"render", "--path", "f.csv", "--out", "f%02d.png"}, "f.csv:1:"},
      {good,
       "t,x,y,z,fx,fy,fz,ux,uy,uz\n0,0,0,0,0,0,0,0,0,1\n",
       {"render", "--path", "f.csv", "--out", "f%02d.png"},
       "f.csv:2:"},
      {good,
       "t,x,y,z,fx,fy,fz,ux,uy,uz\n0,0,0,0,1,0,0,2,0,0\n",
       {"render", "--path", "f.csv", "--out", "f%02d.png"},
       "f.csv:2:"},
      {good,
       "t,x,y,z,fx,fy,fz,ux,uy,uz\n0,0,0,0,1,0,0,0,0,1\n",
       {"render", "--path", "f.csv", "--frames", "0:2", "--out", "f%02d.png"},
       "--frames"},
      {good, "", {"render", "--orbit", "3", "--out", "one.png"}, "--out"},
      {good, "", {"render", "--renderer", "dots", "--out", "x.png"}, "--renderer"},
      {good, "", {"render", "--look-at", "0,0,0", "--out", "x.png"}, "--look-at"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so a file left by one cannot be taken for the output of the
    // next.
    ScratchDir dir;
    Write(dir / "s.toml", c.scene);
    // The first entry of args must be the verb: it goes ahead of --scene and the remaining entries
    // after it. A case with {"trace", "--step", "-1"} runs as trace --scene s.toml --step -1.
    std::vector<std::string> args = {c.args[0], "--scene", "s.toml"};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    // The input files are all that may be in the folder after the run.
    std::vector<std::string> keep = {"s.toml"};
    if (!c.path.empty()) {
      Write(dir / "f.csv", c.path);
      keep.push_back("f.csv");
    }
    const ToolResult r = RunFieldlines(args, dir);
    EXPECT_EQ(r.status, 2) << Joined(args) << r.err;
    EXPECT_TRUE(OneLine(r.err)) << Joined(args) << r.err;
    // rfind from position 0 can match only at the start, so this asks whether the message begins
    // with the expected place; the wording after it is free.
    EXPECT_EQ(r.err.rfind("fieldlines: " + c.place, 0), 0u) << Joined(args) << r.err;
    EXPECT_TRUE(r.out.empty()) << Joined(args);
    std::vector<std::string> files = dir.Files();
    // A directory is listed in no particular order, so both lists are sorted before they are
    // compared.
    std::sort(files.begin(), files.end());
    std::sort(keep.begin(), keep.end());
    EXPECT_EQ(files, keep) << Joined(args);
  }
}

// A scene whose greatest trace would not fit in the memory the process may take is refused
// before any line is traced: here 20 000 sphere lines of up to 4001 points, about 8 GB,
// under an address space of 2 GB. The charges come from a CSV file beside the scene.
TEST(SceneTool, ATraceBeyondTheMemoryIsRefusedBeforeItStarts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not start under a limit of 2 GB";
#endif
  ScratchDir dir;
  Write(dir / "s.toml",
        "[field]\nseeding = \"sphere\"\nlines = 10000\n[[charge_file]]\npath = \"q.csv\"\n");
  Write(dir / "q.csv", "x,y,z,q\n0,0,0,1\n0.2,0,0,-1\n");
  const std::string command = "ulimit -v 2097152 && cd " + ShellQuote(dir.path().string()) +
                              " && " + ShellQuote(FIELDLINES_BINARY) +
                              " stats --scene s.toml --out x.txt >.stdout 2>.stderr";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  const std::string err = ReadFile(dir / ".stderr");
  EXPECT_TRUE(OneLine(err)) << err;
  EXPECT_EQ(err.rfind("fieldlines: s.toml: the scene's 20000 lines may trace up to 80020002 "
                      "points (4001 a line), 8.32 GB, more than the ",
                      0),
            0u)
      << err;
  EXPECT_NE(err.find(" GB of memory available; use fewer lines\n"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.txt"));
}

// The program's picture as the viewer draws it, here in the test.
std::vector<RGBQUAD> ProgramPicture(const ViewCamera& cam, int32_t w, int32_t h, bool with_discs) {
  PointArray points;
  ChargeArray charges;
  BuildStartupScene(kFlyviewA, points, charges);
  std::vector<RGBQUAD> memory(size_t(w) * size_t(h));
  const Image view = PackedImage(memory.data(), w, h);
  RenderState state;
  RenderPoints(kFlyviewA.Drawing.Renderer, view, points, cam, state, true);
  if (with_discs) DrawChargeDiscs(view, charges, cam);
  return memory;
}

// The pixels as the tool's raw format sends them, four bytes each and no header: 240 by 160 gives
// 153600 bytes. The copy relies on RGBQUAD being exactly four bytes.
std::string Bytes(const std::vector<RGBQUAD>& pixels) {
  std::string bytes(pixels.size() * 4, '\0');
  std::memcpy(bytes.data(), pixels.data(), bytes.size());
  return bytes;
}

// flyview-a's charges and settings as a scene file trace as the program, and draw as the
// program with the charges' discs over its picture: the discs are the only difference.
TEST(SceneTool, TheProgramsDipoleDrawsAsTheProgramWithItsCharges) {
  ScratchDir dir;
  Write(dir / "dipole.toml", FlyviewADipole());
  const ToolResult scene_trace =
      RunFieldlines({"trace", "--scene", "dipole.toml", "--format", "raw"}, dir);
  const ToolResult program_trace =
      RunFieldlines({"trace", "--program", "flyview-a", "--format", "raw"}, dir);
  ASSERT_EQ(scene_trace.status, 0) << scene_trace.err;
  // Compared inside EXPECT_TRUE, so a mismatch does not print two long binary strings.
  EXPECT_TRUE(scene_trace.out == program_trace.out);

  // Both renders below take these same arguments, so the scene and the program are seen from one
  // camera. With no --out given, the picture arrives on standard output.
  const std::vector<std::string> camera = {"--size",    "240x160", "--pos", "-0.6,0.05,0.1",
                                           "--look-at", "0,0,0",   "--ppu", "2500",
                                           "--format",  "raw"};
  std::vector<std::string> scene_args = {"render", "--scene", "dipole.toml", "--renderer", "discs"};
  scene_args.insert(scene_args.end(), camera.begin(), camera.end());
  const ToolResult scene_picture = RunFieldlines(scene_args, dir);
  ASSERT_EQ(scene_picture.status, 0) << scene_picture.err;

  ViewCamera cam = StartupCamera(kFlyviewA, 2500);
  cam.Position = {-0.6, 0.05, 0.1};
  // The direction from the position to the --look-at point: (0, 0, 0) less (-0.6, 0.05, 0.1). It
  // is about 0.61 long, not 1, and CameraUpdate has to follow the change before the camera is
  // used.
  cam.Forward = {0.6, -0.05, -0.1};
  CameraUpdate(cam);
  EXPECT_TRUE(scene_picture.out == Bytes(ProgramPicture(cam, 240, 160, true)));
  // The discs are there: without them the picture is the program's, and differs.
  std::vector<std::string> program_args = {"render", "--program", "flyview-a"};
  program_args.insert(program_args.end(), camera.begin(), camera.end());
  const ToolResult program_picture = RunFieldlines(program_args, dir);
  ASSERT_EQ(program_picture.status, 0) << program_picture.err;
  EXPECT_TRUE(program_picture.out == Bytes(ProgramPicture(cam, 240, 160, false)));
  // Guards the two comparisons above: if the discs fell outside the view, both pictures would be
  // equal and the test would show nothing about them.
  EXPECT_FALSE(program_picture.out == scene_picture.out);
}

// The anaglyph: the eye shifted to the right (to the left with --swap-eyes) drawn into blue
// and green, the other into red over it, each eye's charge discs in its own channels.
TEST(SceneTool, TheAnaglyphPutsCyanOnTheEyeAsked) {
  ScratchDir dir;
  Write(dir / "dipole.toml", FlyviewADipole());
  PointArray points;
  ChargeArray charges;
  BuildStartupScene(kFlyviewA, points, charges);
  ViewCamera cam = StartupCamera(kFlyviewA, 2000);
  cam.Position = {-0.7, 0, 0.05};
  CameraUpdate(cam);
  for (const bool swap : {false, true}) {
    std::vector<std::string> args = {
        "render", "--scene", "dipole.toml", "--size",         "200x120", "--pos",    "-0.7,0,0.05",
        "--ppu",  "2000",    "--anaglyph",  "--eye-distance", "0.02",    "--format", "raw"};
    if (swap) args.push_back("--swap-eyes");
    const ToolResult r = RunFieldlines(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<RGBQUAD> memory(200 * 120, RGBQUAD{7, 7, 7, 7});
    const Image view = PackedImage(memory.data(), 200, 120);
    RenderState state;
    const double cyan_eye = swap ? -0.02 : 0.02;
    ViewCamera eye = cam;
    VecAddScaled(eye.Position, eye.Right, cyan_eye);
    CameraUpdate(eye);
    RenderPoints(RendererKind::DiscStereo, view, points, eye, state, true, false, true);
    const ViewCamera cyan = eye;
    eye = cam;
    VecAddScaled(eye.Position, eye.Right, -cyan_eye);
    CameraUpdate(eye);
    RenderPoints(RendererKind::DiscStereo, view, points, eye, state, false, true, false);
    DrawChargeDiscs(view, charges, cyan, false, true);
    DrawChargeDiscs(view, charges, eye, true, false);
    EXPECT_TRUE(r.out == Bytes(memory)) << "swap " << swap;
  }
}

// A flight of three rows writes exactly frames 0, 1 and 2, each the picture of one render
// from its row's camera; --frames 1:3 writes frames 1 and 2 only, under the same names.
TEST(SceneTool, AFlightRendersTheFramesItNames) {
  ScratchDir dir;
  Write(dir / "dipole.toml", FlyviewADipole());
  // Position, forward and up of each frame, held as text so that the flight file and the single
  // renders get the same digits and parse to the same numbers.
  const std::vector<std::vector<std::string>> rows = {
      {"-0.6,0,0", "1,0,0", "0,0,1"},
      {"-0.5,0.1,0.05", "1,-0.2,0", "0,0,1"},
      {"0,-0.7,0", "0,1,0", "1,0,1"},
  };
  std::string csv = "t,x,y,z,fx,fy,fz,ux,uy,uz\n";
  // The row number doubles as the time. Row 1 becomes 1,-0.5,0.1,0.05,1,-0.2,0,0,0,1.
  for (size_t k = 0; k < rows.size(); ++k)
    csv += std::to_string(k) + "," + rows[k][0] + "," + rows[k][1] + "," + rows[k][2] + "\n";
  Write(dir / "flight.csv", csv);
  // The frames get a folder of their own, so counting its entries counts frames and not the scene
  // or flight file.
  std::filesystem::create_directory(dir / "shots");

  const std::vector<std::string> common = {"--scene", "dipole.toml", "--size", "96x64"};
  std::vector<std::string> fly = {"render"};
  fly.insert(fly.end(), common.begin(), common.end());
  // Three threads for three frames: each frame must still match its single render, whichever
  // finishes first.
  fly.insert(fly.end(), {"--path", "flight.csv", "--threads", "3", "--out", "shots/f%04d.raw"});
  const ToolResult r = RunFieldlines(fly, dir);
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<std::string> expected;
  for (size_t k = 0; k < rows.size(); ++k) {
    std::vector<std::string> one = {"render"};
    one.insert(one.end(), common.begin(), common.end());
    one.insert(one.end(), {"--pos", rows[k][0], "--forward", rows[k][1], "--up", rows[k][2],
                           "--format", "raw"});
    const ToolResult single = RunFieldlines(one, dir);
    ASSERT_EQ(single.status, 0) << single.err;
    expected.push_back(single.out);
    char name[32];
    // The same name the tool makes from f%04d.raw, with the conversion that fits a size_t: frame 2
    // is f0002.raw.
    std::snprintf(name, sizeof name, "f%04zu.raw", k);
    EXPECT_TRUE(ReadFile(dir / "shots" / name) == single.out) << name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "shots"), {}), 3);
  // Without this, a tool that drew one view for every row would pass.
  EXPECT_NE(expected[0], expected[1]);

  // Clears the first flight's frames; a leftover f0000.raw would look like one the range should
  // have left out.
  std::filesystem::remove_all(dir / "shots");
  std::filesystem::create_directory(dir / "shots");
  // Inserted before the last two arguments, --out and its pattern, so that pair stays together.
  fly.insert(fly.end() - 2, {"--frames", "1:3"});
  ASSERT_EQ(RunFieldlines(fly, dir).status, 0);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir / "shots"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The range takes in its start and not its end, and frames keep their row numbers instead of
  // counting again from 0. The content check on f0002.raw confirms that it is row 2.
  EXPECT_EQ(names, (std::vector<std::string>{"f0001.raw", "f0002.raw"}));
  EXPECT_TRUE(ReadFile(dir / "shots" / "f0002.raw") == expected[2]);
}

// With --fps a path is flown at that rate along t: 2 frames a second over rows at t = 0 and
// 1.5 give frames at 0, 0.5, 1 and 1.5, the camera of frame 1 a third of the way along; a
// path whose t does not increase is refused with its line.
TEST(SceneTool, AFlightAtARateRendersFramesBetweenTheRows) {
  ScratchDir dir;
  Write(dir / "dipole.toml", FlyviewADipole());
  Write(dir / "flight.csv",
        "t,x,y,z,fx,fy,fz,ux,uy,uz\n0,-0.6,0,0,1,0,0,0,0,1\n"
        "1.5,-0.3,0,0,1,0,0,0,0,1\n");
  const std::vector<std::string> common = {"render", "--scene", "dipole.toml", "--size", "96x64"};
  std::vector<std::string> fly = common;
  fly.insert(fly.end(), {"--path", "flight.csv", "--fps", "2", "--out", "f%d.raw"});
  const ToolResult r = RunFieldlines(fly, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names = dir.Files();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dipole.toml", "f0.raw", "f1.raw", "f2.raw", "f3.raw",
                                             "flight.csv"}));
  std::vector<std::string> one = common;
  one.insert(one.end(),
             {"--pos", "-0.5,0,0", "--forward", "1,0,0", "--up", "0,0,1", "--format", "raw"});
  const ToolResult single = RunFieldlines(one, dir);
  ASSERT_EQ(single.status, 0) << single.err;
  EXPECT_TRUE(ReadFile(dir / "f1.raw") == single.out);
  EXPECT_FALSE(ReadFile(dir / "f0.raw") == single.out);

  Write(dir / "flight.csv",
        "t,x,y,z,fx,fy,fz,ux,uy,uz\n0,-0.6,0,0,1,0,0,0,0,1\n"
        "0,-0.3,0,0,1,0,0,0,0,1\n");
  const ToolResult refused = RunFieldlines(fly, dir);
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(OneLine(refused.err)) << refused.err;
  EXPECT_EQ(refused.err.rfind("fieldlines: flight.csv:3: t must increase", 0), 0u) << refused.err;
}

// --orbit N writes N frames, each a different view; the file's name pattern is kept.
TEST(SceneTool, AnOrbitWritesItsFrames) {
  ScratchDir dir;
  Write(dir / "three.toml", kThreeCharges);
  const ToolResult r = RunFieldlines(
      {"render", "--scene", "three.toml", "--orbit", "5", "--size", "64x48", "--out", "o-%d.png"},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names = dir.Files();
  std::sort(names.begin(), names.end());
  // Five frames are numbered 0 to 4, and %d adds no leading zeros. The scene file is listed too
  // because it lies in the same folder.
  EXPECT_EQ(names, (std::vector<std::string>{"o-0.png", "o-1.png", "o-2.png", "o-3.png", "o-4.png",
                                             "three.toml"}));
  EXPECT_NE(ReadFile(dir / "o-0.png"), ReadFile(dir / "o-1.png"));
}

// Asks the shell, which searches the current PATH, so the answer counts only once the test below
// has put PATH back.
bool FfmpegInstalled() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// A video's name is taken as written, blanks, quotes and semicolons included; without
// ffmpeg on the path the tool says so and writes nothing.
TEST(SceneTool, AVideoIsWrittenUnderItsOwnName) {
  ScratchDir dir;
  Write(dir / "three.toml", kThreeCharges);
  // RunFieldlines quotes this for its own shell, so the tool receives it unchanged as one
  // argument. Had the tool passed it to a shell unquoted, the semicolon and $(x) would be acted
  // on. The size below has two odd sides, which 4:2:0 video cannot hold as they are.
  const std::string name = "my flight; 'one' \"two\" $(x).mp4";
  const std::vector<std::string> args = {"render", "--scene", "three.toml", "--orbit", "4",
                                         "--size", "63x47",   "--out",      name};
  const char* path = std::getenv("PATH");
  {
    // Copied before setenv, which may invalidate the pointer from getenv. A null pointer must not
    // reach std::string, hence the empty fallback.
    const std::string saved = path ? path : "";
    ::setenv("PATH", (dir / "nothing-here").c_str(), 1);
    // The tool inherits a PATH naming a folder that does not exist, so ffmpeg cannot be found.
    // PATH is put back before anything is checked, and a failed check therefore cannot leave it
    // changed for later tests.
    const ToolResult missing = RunFieldlines(args, dir);
    ::setenv("PATH", saved.c_str(), 1);
    // Status 1, unlike the 2 given for bad input: the arguments are good here and only the encoder
    // is absent.
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(OneLine(missing.err)) << missing.err;
    EXPECT_NE(missing.err.find("ffmpeg"), std::string::npos) << missing.err;
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"three.toml"});
  }
  // Comes after the run without ffmpeg, so that half is tested on machines that do not have it as
  // well.
  if (!FfmpegInstalled()) GTEST_SKIP() << "ffmpeg is not installed";
  const ToolResult r = RunFieldlines(args, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names = dir.Files();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{name, "three.toml"}));
  const std::string video = ReadFile(dir / name);
  // Stops here on a short file, since substr throws when its start lies past the end. An MP4 opens
  // with a four-byte box size followed by the box type ftyp.
  ASSERT_GT(video.size(), 8u);
  EXPECT_EQ(video.substr(4, 4), "ftyp");
}

// The per-charge report equals the ends of the lines as the scene library traces them,
// and every line of a charge is counted once.
TEST(SceneTool, StatsCountTheLinesOfEachCharge) {
  ScratchDir dir;
  Write(dir / "three.toml", kThreeCharges);
  const ToolResult json =
      RunFieldlines({"stats", "--scene", "three.toml", "--format", "json", "--threads", "2"}, dir);
  ASSERT_EQ(json.status, 0) << json.err;

  SceneResult read = ParseSceneText(kThreeCharges, "three.toml");
  ASSERT_TRUE(std::holds_alternative<Scene>(read));
  const Scene& setup = std::get<Scene>(read);
  Trace traced;
  ASSERT_TRUE(TraceScene(setup, 1, traced));
  struct Counts {
    int64_t lines = 0, bound = 0, zero = 0, limit = 0;
    std::vector<int64_t> ended = std::vector<int64_t>(3);
  };
  std::vector<Counts> want(3);
  for (const TracedLine& line : traced.lines) {
    Counts& c = want[size_t(line.startCharge)];
    ++c.lines;
    if (line.end == LineEnd::Charge) ++c.ended[size_t(line.endCharge)];
    c.bound += line.end == LineEnd::Bound;
    c.zero += line.end == LineEnd::ZeroField;
    c.limit += line.end == LineEnd::StepLimit;
  }
  // The scene has lines of both kinds of end worth counting.
  EXPECT_GT(want[0].ended[1] + want[2].ended[1], 0);
  EXPECT_GT(want[0].bound + want[2].bound, 0);
  EXPECT_EQ(want[1].lines, 0);

  for (size_t k = 0; k < 3; ++k) {
    const Counts& c = want[k];
    const std::string row = "{\"charge\": " + std::to_string(k + 1) + ", \"q\": " +
                            (k == 1   ? "-1"
                             : k == 0 ? "2"
                                      : "1") +
                            ", \"at\": [0, " +
                            (k == 0   ? "0"
                             : k == 1 ? "0.2"
                                      : "-0.3") +
                            ", 0], \"lines\": " + std::to_string(c.lines) +
                            ", \"ended_at_charge\": [" + std::to_string(c.ended[0]) + ", " +
                            std::to_string(c.ended[1]) + ", " + std::to_string(c.ended[2]) +
                            "], \"bound\": " + std::to_string(c.bound) +
                            ", \"zero_field\": " + std::to_string(c.zero) +
                            ", \"step_limit\": " + std::to_string(c.limit) + "}";
    EXPECT_NE(json.out.find(row), std::string::npos) << row << "\nin\n" << json.out;
  }

  // The table: a summary, a blank line, the heads and one row per charge.
  const ToolResult text = RunFieldlines({"stats", "--scene", "three.toml"}, dir);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 1 + 1 + 1 + 3);
  EXPECT_NE(text.out.find(std::to_string(traced.lines.size()) + " lines"), std::string::npos);
  // Charge 2 seeds no lines (the charges sum above zero) and so ends none.
  std::vector<std::string> row;
  const size_t second = text.out.find("\n     2 ");
  ASSERT_NE(second, std::string::npos) << text.out;
  std::istringstream words(text.out.substr(second + 1, text.out.find('\n', second + 1) - second));
  for (std::string w; words >> w;) row.push_back(w);
  EXPECT_EQ(row, (std::vector<std::string>{"2", "-1", "0", "-", "0", "0", "0"})) << text.out;
}

// Exports of a scene carry each point's line (-1 for a marker) and the field's strength.
TEST(SceneTool, ExportsCarryTheLineAndTheStrength) {
  ScratchDir dir;
  Write(dir / "three.toml", kThreeCharges);
  SceneResult read = ParseSceneText(kThreeCharges, "three.toml");
  Trace traced;
  ASSERT_TRUE(TraceScene(std::get<Scene>(read), 1, traced));

  const ToolResult csv = RunFieldlines({"trace", "--scene", "three.toml", "--format", "csv"}, dir);
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::string header = "x,y,z,red,green,blue,line,strength\n";
  ASSERT_EQ(csv.out.substr(0, header.size()), header);
  size_t at = header.size();
  for (size_t k = 0; k < traced.points.size(); ++k) {
    const size_t end = csv.out.find('\n', at);
    ASSERT_NE(end, std::string::npos) << k;
    const std::string line = csv.out.substr(at, end - at);
    const size_t strength_comma = line.rfind(',');
    const size_t line_comma = line.rfind(',', strength_comma - 1);
    ASSERT_EQ(std::stoi(line.substr(line_comma + 1)), traced.lineOf[k]) << k;
    ASSERT_EQ(std::strtod(line.c_str() + strength_comma + 1, nullptr), traced.strength[k]) << k;
    at = end + 1;
  }
  EXPECT_EQ(at, csv.out.size());

  const ToolResult ply = RunFieldlines({"trace", "--scene", "three.toml"}, dir);
  ASSERT_EQ(ply.status, 0) << ply.err;
  const std::string ply_header =
      "ply\nformat binary_little_endian 1.0\nelement vertex " +
      std::to_string(traced.points.size()) +
      "\nproperty double x\nproperty double y\nproperty double z\nproperty uchar red\n"
      "property uchar green\nproperty uchar blue\nproperty int line\nproperty double strength\n"
      "end_header\n";
  ASSERT_EQ(ply.out.substr(0, ply_header.size()), ply_header);
  ASSERT_EQ(ply.out.size(), ply_header.size() + traced.points.size() * 39);
  for (size_t k = 0; k < traced.points.size(); ++k) {
    const char* v = ply.out.data() + ply_header.size() + k * 39;
    int32_t line;
    double strength;
    std::memcpy(&line, v + 27, 4);
    std::memcpy(&strength, v + 31, 8);
    ASSERT_EQ(line, traced.lineOf[k]) << k;
    ASSERT_EQ(std::memcmp(&strength, &traced.strength[k], 8), 0) << k;
  }
  // raw stays 28 bytes a point.
  const ToolResult raw = RunFieldlines({"trace", "--scene", "three.toml", "--format", "raw"}, dir);
  EXPECT_EQ(raw.out.size(), traced.points.size() * 28);
}

}  // namespace
