// The tool's habits, run as a user runs it: the format follows the output's name, "-" is
// standard output, binary output never goes to a terminal, a destination that cannot be
// written is refused before the work, and --version.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "program_table/start_state.h"
#include "tool_run.h"
#include "tools/fieldlines/trace_stats.h"

namespace {

std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& a : args) joined += a + " ";
  return joined;
}

bool OneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

// The format each extension means: the file holds what --format of that name writes to
// standard output, whatever the case of the extension.
TEST(ToolHabits, TheExtensionChoosesTheFormat) {
  struct Case {
    std::vector<std::string> verb;
    std::string out;
    std::string format;  // the same bytes as --format this
  };
  const std::vector<std::string> trace = {"trace", "--program", "flyview-d"};
  const std::vector<std::string> render = {"render", "--program", "flyview-b", "--size", "64x48"};
  const std::vector<std::string> stats = {"stats", "--program", "flyview-e"};
  const Case cases[] = {
      {trace, "p.ply", "ply"},       {trace, "p.CSV", "csv"},   {trace, "p.raw", "raw"},
      {trace, "noextension", "ply"}, {render, "p.png", "png"},  {render, "p.Raw", "raw"},
      {stats, "s.txt", "text"},      {stats, "s.json", "json"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::vector<std::string> to_file = c.verb, to_stdout = c.verb;
    to_file.insert(to_file.end(), {"--out", c.out});
    to_stdout.insert(to_stdout.end(), {"--format", c.format, "--out", "-"});
    const ToolResult written = RunFieldlines(to_file, dir);
    ASSERT_EQ(written.status, 0) << Joined(to_file) << written.err;
    const ToolResult printed = RunFieldlines(to_stdout, dir);
    ASSERT_EQ(printed.status, 0) << Joined(to_stdout) << printed.err;
    EXPECT_FALSE(printed.out.empty());
    EXPECT_TRUE(ReadFile(dir / c.out) == printed.out) << Joined(to_file);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{c.out}) << "'-' made a file";
  }
}

// A name whose extension means no format of the verb, or another format than --format:
// status 2, one line, nothing written.
TEST(ToolHabits, AContradictionOrAForeignExtensionIsRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"trace", "--program", "flyview-a", "--out", "x.svg"},
      {"trace", "--program", "flyview-a", "--out", "x.png"},
      {"trace", "--program", "flyview-a", "--format", "csv", "--out", "x.ply"},
      {"render", "--program", "flyview-a", "--out", "x.svg"},
      {"render", "--program", "flyview-a", "--out", "x.ply"},
      {"render", "--program", "flyview-a", "--format", "raw", "--out", "x.png"},
      {"render", "--program", "flyview-a", "--out", "x.mp4"},
      {"stats", "--program", "flyview-a", "--out", "x.csv"},
      {"stats", "--program", "flyview-a", "--format", "json", "--out", "x.txt"},
  };
  for (const std::vector<std::string>& args : cases) {
    ScratchDir dir;
    const ToolResult r = RunFieldlines(args, dir);
    EXPECT_EQ(r.status, 2) << Joined(args);
    EXPECT_TRUE(OneLine(r.err)) << Joined(args) << r.err;
    EXPECT_TRUE(r.out.empty()) << Joined(args);
    EXPECT_TRUE(dir.Files().empty()) << Joined(args);
  }
}

// Pixels per metre and the view distance must be above 0 and finite.
TEST(ToolHabits, LensValuesAboveZeroOnly) {
  for (const char* option : {"--ppu", "--view-distance"}) {
    for (const char* value : {"0", "-0", "-3", "inf", "nan"}) {
      ScratchDir dir;
      const std::vector<std::string> args = {"render", "--program", "flyview-a", option,
                                             value,    "--out",     "x.png"};
      const ToolResult r = RunFieldlines(args, dir);
      EXPECT_EQ(r.status, 2) << Joined(args);
      EXPECT_TRUE(OneLine(r.err)) << Joined(args) << r.err;
      EXPECT_NE(r.err.find(option), std::string::npos) << r.err;
      EXPECT_TRUE(dir.Files().empty()) << Joined(args);
    }
  }
}

// A destination in a folder that does not exist is reported before the work: the one line
// says so, and the warning that the empty picture would have brought never comes.
TEST(ToolHabits, AnUnwritableDestinationIsRefusedBeforeTheWork) {
  ScratchDir dir;
  const ToolResult r = RunFieldlines(
      {"render", "--program", "flyview-b", "--pos", "5,0,0", "--out", "missing/x.png"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(OneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("missing/x.png"), std::string::npos) << r.err;
  EXPECT_TRUE(dir.Files().empty());
  // The same picture to a folder that exists is empty, and says so in one warning.
  const ToolResult empty =
      RunFieldlines({"render", "--program", "flyview-b", "--pos", "5,0,0", "--out", "x.png"}, dir);
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(OneLine(empty.err)) << empty.err;
  EXPECT_NE(empty.err.find("warning: the picture is empty"), std::string::npos) << empty.err;
}

// Lines that run to the step limit are told in one warning, with as many as the report of
// stats counts (flyview-f at its power 5 leaves some there); the output is written all the
// same.
TEST(ToolHabits, LinesAtTheStepLimitAreTold) {
  ScratchDir dir;
  const StartupSettings start = StartupSettingsFor(kFlyviewF);
  const TraceStats stats = AnalyseProgram(kFlyviewF, start.IntegStep, start.FallDownPower);
  ASSERT_GT(stats.stepLimit, 0);
  const ToolResult f = RunFieldlines({"trace", "--program", "flyview-f", "--out", "f.ply"}, dir);
  EXPECT_EQ(f.status, 0);
  EXPECT_TRUE(OneLine(f.err)) << f.err;
  EXPECT_NE(f.err.find(std::to_string(stats.stepLimit) + " lines ran to the step limit"),
            std::string::npos)
      << f.err;
  EXPECT_FALSE(ReadFile(dir / "f.ply").empty());
  const StartupSettings a_start = StartupSettingsFor(kFlyviewA);
  ASSERT_EQ(AnalyseProgram(kFlyviewA, a_start.IntegStep, a_start.FallDownPower).stepLimit, 0);
  const ToolResult a = RunFieldlines({"trace", "--program", "flyview-a", "--out", "a.ply"}, dir);
  EXPECT_EQ(a.status, 0);
  EXPECT_TRUE(a.err.empty()) << a.err;
}

TEST(ToolHabits, VersionIsTheProjects) {
  ScratchDir dir;
  const ToolResult r = RunFieldlines({"--version"}, dir);
  EXPECT_EQ(r.status, 0);
  // "fieldlines MAJOR.MINOR.PATCH" and a newline.
  const std::string prefix = "fieldlines ";
  ASSERT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
  ASSERT_EQ(r.out.back(), '\n');
  const std::string version = r.out.substr(prefix.size(), r.out.size() - prefix.size() - 1);
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
  EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version.front())) &&
              std::isdigit(static_cast<unsigned char>(version.back())))
      << version;
  EXPECT_TRUE(r.err.empty());
}

struct TerminalRun {
  int status = -1;
  std::string err;
  std::string onTerminal;  // what reached the terminal
};

// Runs the tool with its standard output on a pseudo-terminal.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const ScratchDir& dir) {
  TerminalRun run;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  const std::string err_path = (dir / ".stderr").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(slave, STDOUT_FILENO);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    std::vector<std::string> all = {FIELDLINES_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(slave);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  char buffer[4096];
  pollfd p{master, POLLIN, 0};
  while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    run.onTerminal.append(buffer, size_t(n));
  }
  ::close(master);
  run.err = ReadFile(dir / ".stderr");
  std::filesystem::remove(dir / ".stderr");
  return run;
}

// PNG, raw and PLY bytes are refused on a terminal with one line; text goes there.
TEST(ToolHabits, BinaryOutputIsNotWrittenToATerminal) {
  const std::vector<std::vector<std::string>> binary = {
      {"render", "--program", "flyview-a", "--size", "32x32"},
      {"render", "--program", "flyview-a", "--size", "32x32", "--format", "raw", "--out", "-"},
      {"trace", "--program", "flyview-d"},
      {"trace", "--program", "flyview-d", "--format", "raw"},
  };
  for (const std::vector<std::string>& args : binary) {
    ScratchDir dir;
    const TerminalRun r = RunOnTerminal(args, dir);
    EXPECT_EQ(r.status, 2) << Joined(args);
    EXPECT_TRUE(OneLine(r.err)) << Joined(args) << r.err;
    EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
    EXPECT_TRUE(r.onTerminal.empty()) << Joined(args);
  }
  ScratchDir dir;
  const TerminalRun text = RunOnTerminal({"stats", "--program", "flyview-d"}, dir);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.onTerminal.find("test curve"), std::string::npos) << text.onTerminal;
}

}  // namespace

namespace {

// Ended by a signal while it writes a large picture, the tool leaves nothing beside the
// destination: no file of that name, no temporary one.
TEST(ToolHabits, EndedBySignalItLeavesNoPartialFile) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    ScratchDir dir;
    const std::string out = (dir / "big.png").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      execl(FIELDLINES_BINARY, FIELDLINES_BINARY, "render", "--program", "flyview-a", "--size",
            "12000x12000", "--out", out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The temporary file is made before the work, which takes seconds.
    bool writing = false;
    for (int k = 0; k < 6000 && !writing; ++k) {
      writing = !dir.Files().empty();
      if (!writing) usleep(10000);
    }
    EXPECT_TRUE(writing) << "no file was made beside the destination";
    kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << "the tool did not end by the signal (status " << status << ")";
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});
  }
}

}  // namespace

namespace {

// A message names what it refuses as it is, with its control characters as escapes: every
// refusal is one line, whatever a file's name or text holds.
TEST(ToolHabits, EveryRefusalIsOneLine) {
  ScratchDir dir;
  const std::string named = (dir / "two\nlines.toml").string();
  std::ofstream(named) << "[field]\nstep = [0.01\n";
  const std::string saw = (dir / "saw.toml").string();
  std::ofstream(saw) << "[field\n]\n";
  const std::string control = (dir / "control.toml").string();
  std::ofstream(control) << "name = \"a\x01\tb\"\n";
  const std::vector<std::vector<std::string>> cases = {
      {"trace", "--scene", named},
      {"trace", "--scene", saw},
      {"trace", "--scene", control},
      {"trace", "--scene", (dir / "no\nsuch.toml").string()},
      {"render", "--program", "flyview-a", "--out", (dir / "no\ndir" / "x.png").string()},
      {"render", "--program", "fly\nview", "--out", (dir / "x.png").string()},
      {"render", "--size", "10\nx10", "--program", "flyview-a"},
  };
  for (const std::vector<std::string>& args : cases) {
    const ToolResult r = RunFieldlines(args, dir);
    EXPECT_NE(r.status, 0) << Joined(args);
    EXPECT_TRUE(OneLine(r.err)) << Joined(args) << "\n" << r.err;
    EXPECT_EQ(r.err.find_first_of(std::string("\x01\t\r", 3)), std::string::npos) << r.err;
  }
}

}  // namespace
