// The built tool, run as a user runs it: refusals, the point formats and the pictures,
// checked against the scene and the renderer run in this process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "program_table/start_state.h"
#include "raster/renderer.h"
#include "testing/program_name.h"
#include "tool_run.h"
#include "viewer/array_view.h"

namespace {

// Expected results are computed in this process and compared with what the tool wrote, without any
// tolerance. RunFieldlines runs the tool against a scratch directory and returns its status,
// standard output and standard error, while StartupPoints, BuildScene and RenderHere produce the
// points or pixels it should have written. LoadDouble, SameBits and PixelBytes bring the two sides
// to comparable bits or bytes. The binary point tests assert the total size before they index into
// records. Each test makes its own ScratchDir, so no file carries over, and the parameterised
// suites repeat their tests over kAllPrograms.
PointArray StartupPoints(const ProgramVariant& program) {
  PointArray points;
  ChargeArray charges;
  BuildStartupScene(program, points, charges);
  return points;
}

// Assembles eight bytes, least significant first, whatever the byte order of the host. The loop
// starts at the top byte, so 00 00 00 00 00 00 F0 3F becomes 0x3FF0000000000000, which is 1.0. The
// uint8_t cast matters: a negative char would otherwise sign-extend and overwrite the higher bits.
// The caller must make sure that at + 7 lies inside the string.
double LoadDouble(const std::string& bytes, size_t at) {
  uint64_t bits = 0;
  for (int k = 7; k >= 0; --k) bits = bits << 8 | uint8_t(bytes[at + size_t(k)]);
  return std::bit_cast<double>(bits);
}

// Stricter than ==, which takes 0.0 and -0.0 as equal, and it accepts a NaN that matches bit for
// bit, which == would refuse.
bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Bad arguments: status 2, one line on standard error, nothing on standard output, and
// no file left behind where --out pointed.
TEST(FieldlinesTool, BadArgumentsWriteNothing) {
  // The empty list is a call without a subcommand. The other cases name an output file, so that
  // one created before the arguments were fully checked would show up in the directory listing.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"trace", "--program", "nope", "--out", "x.ply"},
      {"trace", "--program", "flyview-a", "--step", "0.01.", "--out", "x.ply"},
      {"trace", "--program", "flyview-a", "--step", "inf", "--out", "x.ply"},
      {"trace", "--program", "flyview-a", "--power", "-nan", "--out", "x.ply"},
      {"trace", "--program", "flyview-a", "--format", "obj", "--out", "x.ply"},
      {"trace", "--program", "flyview-a", "--unknown", "--out", "x.ply"},
      {"render", "--program", "flyview-b", "--size", "0x720", "--out", "x.png"},
      {"render", "--program", "flyview-b", "--size", "1280x", "--out", "x.png"},
      {"render", "--program", "flyview-b", "--pos", "1,2,z", "--out", "x.png"},
      {"render", "--program", "flyview-b", "--forward", "nan,0,0", "--out", "x.png"},
      {"stats", "--program", "flyview-c", "--step", "0", "--out", "x.txt"},
      {"stats", "--program", "flyview-c", "--format", "xml", "--out", "x.txt"},
  };
  for (const std::vector<std::string>& args : cases) {
    // A fresh directory for each case, so that a file left by one cannot be blamed on the next.
    ScratchDir dir;
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    const ToolResult r = RunFieldlines(args, dir);
    EXPECT_EQ(r.status, 2) << joined;
    EXPECT_TRUE(r.out.empty()) << joined;
    // Must stop the test here: on an empty string size() - 1 wraps round to npos, which is also
    // what find returns, so the one-line check below would pass on silence.
    ASSERT_FALSE(r.err.empty()) << joined;
    // The first newline is the last character, which means exactly one line, properly ended.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << joined << "-> " << r.err;
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("fieldlines: ", 0), 0u) << joined;
    EXPECT_TRUE(dir.Files().empty()) << joined;
  }
}

TEST(FieldlinesTool, HelpGoesToStandardOutput) {
  ScratchDir dir;
  const ToolResult r = RunFieldlines({"trace", "--help"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: fieldlines trace"), std::string::npos) << r.out;
  EXPECT_TRUE(r.err.empty());
}

TEST(FieldlinesTool, UnwritableOutputFailsWithoutAFile) {
  ScratchDir dir;
  // The arguments are well formed but the directory "missing" does not exist, so the failure comes
  // from opening the output and gives status 1, where bad arguments give 2.
  const ToolResult r =
      RunFieldlines({"trace", "--program", "flyview-a", "--out", "missing/x.ply"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_TRUE(dir.Files().empty());
}

TEST(FieldlinesTool, OutReplacesAFileWhole) {
  ScratchDir dir;
  { std::ofstream(dir / "scene.csv") << std::string(100000, 'x'); }
  // The file already there holds 100000 bytes of x, so an overwrite that did not drop the old
  // contents could leave a tail, which the whole-file comparison below would catch.
  const ToolResult r = RunFieldlines(
      {"trace", "--program", "flyview-d", "--format", "csv", "--out", "scene.csv"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_TRUE(r.err.empty());
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"scene.csv"});  // no temporary left
  // The same trace without --out serves as the reference, so this test ties the two output routes
  // together and leaves the contents themselves to the TraceOutput tests.
  const ToolResult to_stdout =
      RunFieldlines({"trace", "--program", "flyview-d", "--format", "csv"}, dir);
  EXPECT_EQ(ReadFile(dir / "scene.csv"), to_stdout.out);
}

// --out to a symbolic link writes its target and keeps the link; to a pipe (as to
// /dev/null or /dev/stdout) it writes into the pipe and leaves it a pipe.
TEST(FieldlinesTool, OutFollowsALinkAndWritesIntoAPipe) {
  ScratchDir dir;
  const std::vector<std::string> trace = {"trace", "--program", "flyview-d", "--format", "csv"};
  const std::string expected = RunFieldlines(trace, dir).out;
  ASSERT_FALSE(expected.empty());

  { std::ofstream(dir / "target.csv") << "old"; }
  // The target is a relative name, which the system resolves from the directory of the link.
  std::filesystem::create_symlink("target.csv", dir / "link.csv");
  std::vector<std::string> to_link = trace;
  to_link.insert(to_link.end(), {"--out", "link.csv"});
  ASSERT_EQ(RunFieldlines(to_link, dir).status, 0);
  // is_symlink looks at the link itself and does not follow it, so a tool that renamed a finished
  // file over the link would fail here.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.csv"));
  // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
  EXPECT_TRUE(ReadFile(dir / "target.csv") == expected)
      << "the link's target does not hold the output";

  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The test holds a write end of its own until the tool is done, so that the reader sees
  // the end of the pipe only then, whatever the tool did.
  const int read_end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(read_end, 0);
  // The read end has to be open first: a non-blocking open for writing fails with ENXIO while a
  // pipe has no reader. Opening the read end non-blocking in turn avoids waiting for a writer.
  const int held = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ::fcntl(read_end, F_SETFL, 0);
  std::string piped;
  // Drains the pipe while the tool runs. A pipe holds a limited amount, so with nobody reading, a
  // long output would block the tool and RunFieldlines would not return. The read end was put back
  // into blocking mode above, otherwise an empty pipe would give -1 and end the loop early.
  std::thread reader([&] {
    char buffer[65536];
    // read gives 0 once the last write end is closed, and -1 on an error; both end the loop.
    for (ssize_t n; (n = ::read(read_end, buffer, sizeof buffer)) > 0;)
      piped.append(buffer, size_t(n));
  });
  std::vector<std::string> to_pipe = trace;
  to_pipe.insert(to_pipe.end(), {"--out", "pipe"});
  const ToolResult r = RunFieldlines(to_pipe, dir);
  ::close(held);
  // Joining comes after closing the held write end, since the reader would otherwise wait forever
  // for the end of the pipe. Only after the join may this thread look at piped.
  reader.join();
  ::close(read_end);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(piped == expected) << piped.size() << " bytes came through the pipe";
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
  // The three are target.csv, link.csv and the pipe.
  EXPECT_EQ(dir.Files().size(), 3u) << "a temporary was left beside the pipe";
}

class TraceOutput : public ::testing::TestWithParam<const ProgramVariant*> {};

// raw: 28 bytes a point, every double bit for bit and every colour byte, in scene order.
TEST_P(TraceOutput, RawIsTheStartupScene) {
  const ProgramVariant& program = *GetParam();
  ScratchDir dir;
  const ToolResult r =
      RunFieldlines({"trace", "--program", std::string(program.Name), "--format", "raw"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const PointArray points = StartupPoints(program);
  // 28 is three doubles of 8 bytes and four colour bytes. Asserting the exact size also keeps the
  // indexing below in bounds.
  ASSERT_EQ(r.out.size(), points.size() * 28);
  for (size_t i = 0; i < points.size(); ++i) {
    const size_t at = i * 28;
    const TracePoint& p = points[i];
    ASSERT_TRUE(SameBits(LoadDouble(r.out, at), p.Position.x)) << i;
    ASSERT_TRUE(SameBits(LoadDouble(r.out, at + 8), p.Position.y)) << i;
    ASSERT_TRUE(SameBits(LoadDouble(r.out, at + 16), p.Position.z)) << i;
    // Colour bytes come as blue, green, red, alpha here, whereas PLY and CSV put red first and
    // have no alpha.
    ASSERT_EQ(uint8_t(r.out[at + 24]), p.Colour.rgbBlue) << i;
    ASSERT_EQ(uint8_t(r.out[at + 25]), p.Colour.rgbGreen) << i;
    ASSERT_EQ(uint8_t(r.out[at + 26]), p.Colour.rgbRed) << i;
    ASSERT_EQ(uint8_t(r.out[at + 27]), p.Colour.rgbAlpha) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, TraceOutput, ::testing::ValuesIn(kAllPrograms), ProgramName);

// PLY as a point-cloud reader sees it: the header names the count and the properties,
// then 27 bytes a vertex.
TEST(TraceOutput, PlyHeaderAndVertices) {
  ScratchDir dir;
  const ToolResult r = RunFieldlines(
      {"trace", "--program", "stereoview", "--out", "scene.ply", "--step", "0.02"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string ply = ReadFile(dir / "scene.ply");
  PointArray points;
  ChargeArray charges;
  // Only the step is overridden on the command line, so the power must come from the program's
  // start settings.
  BuildScene(kStereoview, 0.02, StartupSettingsFor(kStereoview).FallDownPower, points, charges);
  const std::string header =
      "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(points.size()) +
      "\nproperty double x\nproperty double y\nproperty double z\nproperty uchar red\n"
      "property uchar green\nproperty uchar blue\nend_header\n";
  ASSERT_EQ(ply.substr(0, header.size()), header);
  // 27 is three doubles and three colour bytes, packed without padding, so with two points the
  // second record starts 27 bytes after the header and the file ends at 54.
  ASSERT_EQ(ply.size(), header.size() + points.size() * 27);
  for (size_t i = 0; i < points.size(); ++i) {
    const size_t at = header.size() + i * 27;
    ASSERT_TRUE(SameBits(LoadDouble(ply, at), points[i].Position.x)) << i;
    ASSERT_TRUE(SameBits(LoadDouble(ply, at + 8), points[i].Position.y)) << i;
    ASSERT_TRUE(SameBits(LoadDouble(ply, at + 16), points[i].Position.z)) << i;
    ASSERT_EQ(uint8_t(ply[at + 24]), points[i].Colour.rgbRed) << i;
    ASSERT_EQ(uint8_t(ply[at + 25]), points[i].Colour.rgbGreen) << i;
    ASSERT_EQ(uint8_t(ply[at + 26]), points[i].Colour.rgbBlue) << i;
  }
}

// CSV reads back to the same doubles.
TEST(TraceOutput, CsvReadsBackExactly) {
  ScratchDir dir;
  const ToolResult r =
      RunFieldlines({"trace", "--program", "flyview-a", "--format", "csv", "--power", "2.5"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  PointArray points;
  ChargeArray charges;
  // The reverse of the PLY case: the power is given and the step is the start value.
  BuildScene(kFlyviewA, StartupSettingsFor(kFlyviewA).IntegStep, 2.5, points, charges);

  const std::string& csv = r.out;
  const std::string header = "x,y,z,red,green,blue\n";
  ASSERT_EQ(csv.substr(0, header.size()), header);
  const char* at = csv.data() + header.size();
  const char* end = csv.data() + csv.size();
  for (size_t i = 0; i < points.size(); ++i) {
    double v[3];
    int c[3];
    for (double& d : v) {
      // from_chars skips no leading blanks and stops at the first character outside the number, so
      // the separator check that follows rejects padding too. If the text runs out after a number,
      // res.ptr is the end of the string, where the terminating null can still be read and fails
      // the comparison.
      const auto res = std::from_chars(at, end, d);
      ASSERT_EQ(res.ec, std::errc()) << i;
      ASSERT_EQ(*res.ptr, ',') << i;
      at = res.ptr + 1;
    }
    for (int k = 0; k < 3; ++k) {
      const auto res = std::from_chars(at, end, c[k]);
      ASSERT_EQ(res.ec, std::errc()) << i;
      // Commas follow red and green, a newline follows blue and closes the row.
      ASSERT_EQ(*res.ptr, k < 2 ? ',' : '\n') << i;
      at = res.ptr + 1;
    }
    ASSERT_TRUE(SameBits(v[0], points[i].Position.x)) << i;
    ASSERT_TRUE(SameBits(v[1], points[i].Position.y)) << i;
    ASSERT_TRUE(SameBits(v[2], points[i].Position.z)) << i;
    ASSERT_EQ(c[0], points[i].Colour.rgbRed) << i;
    ASSERT_EQ(c[1], points[i].Colour.rgbGreen) << i;
    ASSERT_EQ(c[2], points[i].Colour.rgbBlue) << i;
  }
  // The cursor must land exactly on the end, so surplus rows or trailing text fail even when the
  // expected points matched.
  EXPECT_EQ(at, end);
}

// The picture drawn here the way the viewers draw it: RenderView's one pass, or the two
// passes of the stereo frame with the camera shifted along Right.
std::vector<RGBQUAD> RenderHere(const ProgramVariant& program, const PointArray& points,
                                const ViewCamera& cam, double eye, int32_t w, int32_t h) {
  // Filled with 7 in each byte, so a pixel that drawing leaves untouched stays recognisable and
  // does not pass for black.
  std::vector<RGBQUAD> memory(size_t(w) * size_t(h), RGBQUAD{7, 7, 7, 7});
  const Image view = PackedImage(memory.data(), w, h);
  RenderState state;
  if (program.Settings.EyeDistance.FromSlider) {
    // Each pass moves a fresh copy of the camera. With an eye value of 0.004 the passes stand at
    // +0.004 and -0.004 along Right; without the second copy from cam the second shift would only
    // cancel the first. CameraUpdate follows each move, before the camera is used to draw.
    ViewCamera shifted = cam;
    VecAddScaled(shifted.Position, shifted.Right, eye);
    CameraUpdate(shifted);
    RenderPoints(RendererKind::DiscStereo, view, points, shifted, state, true, false, true);
    shifted = cam;
    VecAddScaled(shifted.Position, shifted.Right, -eye);
    CameraUpdate(shifted);
    RenderPoints(RendererKind::DiscStereo, view, points, shifted, state, false, true, false);
  } else {
    RenderPoints(program.Drawing.Renderer, view, points, cam, state, true);
  }
  return memory;
}

// Copies the pixels as they lie in memory, four bytes each, so the comparison covers the fourth
// byte as well as the colours.
std::string PixelBytes(const std::vector<RGBQUAD>& pixels) {
  std::string bytes(pixels.size() * 4, '\0');
  std::memcpy(bytes.data(), pixels.data(), bytes.size());
  return bytes;
}

class RenderOutput : public ::testing::TestWithParam<const ProgramVariant*> {};

TEST_P(RenderOutput, RawIsTheStartupPicture) {
  const ProgramVariant& program = *GetParam();
  ScratchDir dir;
  const ToolResult r = RunFieldlines(
      {"render", "--program", std::string(program.Name), "--size", "321x181", "--format", "raw"},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // Camera and eye distance are the start values, since the command line sets only the size and
  // the format.
  const std::vector<RGBQUAD> expected =
      RenderHere(program, StartupPoints(program), StartupCamera(program),
                 StartupSettingsFor(program).EyeDistance, 321, 181);
  ASSERT_EQ(r.out.size(), expected.size() * 4);
  EXPECT_TRUE(r.out == PixelBytes(expected));
  // Something was drawn.
  EXPECT_NE(r.out.find_first_not_of('\0'), std::string::npos);
}

// A camera given by the options, looking back at the scene from outside.
TEST_P(RenderOutput, RawFromAGivenCamera) {
  const ProgramVariant& program = *GetParam();
  ScratchDir dir;
  const ToolResult r = RunFieldlines(
      {"render", "--program", std::string(program.Name), "--size", "200x151", "--format", "raw",
       "--pos", "-0.6,0.05,0.1", "--forward", "1,-0.05,-0.1", "--up", "0,0,1", "--view-distance",
       "0.3", "--ppu", "1500", "--eye-distance", "0.004"},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // Mirrors the options above field by field, and CameraUpdate runs once they are all set. Forward
  // is neither of unit length nor at right angles to Up, so the tool has to prepare the camera in
  // the same way for the bytes to agree.
  ViewCamera cam;
  cam.Position = {-0.6, 0.05, 0.1};
  cam.Forward = {1, -0.05, -0.1};
  cam.Up = {0, 0, 1};
  cam.ViewDistance = 0.3;
  cam.PixelsPerUnit = 1500;
  CameraUpdate(cam);
  // The eye distance counts only for programs that take the stereo branch of RenderHere; the
  // others ignore it.
  const std::vector<RGBQUAD> expected =
      RenderHere(program, StartupPoints(program), cam, 0.004, 200, 151);
  EXPECT_TRUE(r.out == PixelBytes(expected));
  EXPECT_NE(r.out.find_first_not_of('\0'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, RenderOutput, ::testing::ValuesIn(kAllPrograms), ProgramName);

// The PNG holds the raw picture's red, green and blue.
TEST(RenderOutput, PngHoldsThePicture) {
  ScratchDir dir;
  const std::vector<std::string> common = {"render", "--program", "stereoview", "--size", "97x65"};
  std::vector<std::string> png_args = common, raw_args = common;
  png_args.insert(png_args.end(), {"--out", "pic.png"});
  raw_args.insert(raw_args.end(), {"--format", "raw"});
  ASSERT_EQ(RunFieldlines(png_args, dir).status, 0);
  const ToolResult raw = RunFieldlines(raw_args, dir);
  ASSERT_EQ(raw.status, 0);
  const std::string png = ReadFile(dir / "pic.png");

  png_image image;
  // libpng's simplified interface requires the structure to be zeroed and the version set before
  // reading begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  EXPECT_EQ(image.width, 97u);
  EXPECT_EQ(image.height, 65u);
  // At this point format still describes the file itself, so the check for a missing alpha channel
  // must come before the next line replaces it with the layout wanted for decoding.
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
  image.format = PNG_FORMAT_BGRA;
  // PNG_IMAGE_SIZE depends on the format just chosen: 97 x 65 x 4 = 25220 bytes.
  std::string decoded(PNG_IMAGE_SIZE(image), '\0');
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
  ASSERT_EQ(decoded.size(), raw.out.size());
  bool any_colour = false;
  for (size_t k = 0; k < decoded.size(); k += 4) {
    // Three of the four bytes are compared. The PNG stores no alpha, so the decoder fills in the
    // fourth, which need not equal the raw one.
    ASSERT_EQ(decoded.compare(k, 3, raw.out, k, 3), 0) << "pixel " << k / 4;
    // Guards against two pictures that agree only because both are black.
    any_colour = any_colour || decoded[k] != 0 || decoded[k + 2] != 0;
  }
  EXPECT_TRUE(any_colour);
}

TEST(StatsOutput, TestCurveHasNoLinesAndSucceeds) {
  ScratchDir dir;
  const ToolResult text = RunFieldlines({"stats", "--program", "flyview-d"}, dir);
  // Having no field lines to report counts as success, not as an error.
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "flyview-d shows a test curve and traces no field lines.\n");
  const ToolResult json =
      RunFieldlines({"stats", "--program", "flyview-d", "--format", "json"}, dir);
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"lines_traced\": false"), std::string::npos);
}

TEST(StatsOutput, TableStartsWithTheSummary) {
  ScratchDir dir;
  const ToolResult r = RunFieldlines({"stats", "--program", "flyview-c", "--power", "2"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string first = r.out.substr(0, r.out.find('\n'));
  // The step value after this prefix is left unchecked, as the test fixes only the wording and the
  // counts.
  EXPECT_EQ(first.rfind("flyview-c: step ", 0), 0u) << first;
  EXPECT_NE(first.find("90 lines"), std::string::npos) << first;
  EXPECT_NE(first.find("90 reached the negative charge"), std::string::npos) << first;
  EXPECT_NE(first.find("worst drift"), std::string::npos) << first;
  EXPECT_NE(first.find("worst half-step distance"), std::string::npos) << first;
  // The summary, a blank line, the column heads and one row per line.
  size_t lines = 0;
  for (char c : r.out) lines += c == '\n';
  // Counts newlines, so the last row must be ended too: 1 + 1 + 1 + 90 = 93.
  EXPECT_EQ(lines, 1u + 1 + 1 + 90);
}

}  // namespace
