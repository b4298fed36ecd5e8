// The output file: a regular file replaced whole at the commit and never half-written, a
// link followed, a device written in place, a path that cannot be written reported in one
// line. Lines written in order as they come in.

#include "formats/output_file.h"
#include "formats/ordered_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "formats-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Until the commit the old file stays as it was and the bytes go to a temporary file
// beside it; the commit renames that over the path, with the usual permissions.
TEST(OutputFile, ARegularFileIsReplacedWholeAtTheCommit) {
  ScratchDir dir;
  const std::string path = dir / "picture.png";
  WriteFile(path, "old bytes");
  const mode_t mask = ::umask(027);
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Open(path, error)) << error;
  EXPECT_NE(out.WritingPath(), path);
  EXPECT_EQ(fs::path(out.WritingPath()).parent_path(), fs::path(path).parent_path());
  ASSERT_EQ(::write(out.Descriptor(), "new", 3), 3);
  EXPECT_EQ(ReadFile(path), "old bytes");
  EXPECT_EQ(ReadFile(out.WritingPath()), "new");
  ASSERT_TRUE(out.Commit(error)) << error;
  ::umask(mask);
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"picture.png"});
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
}

// An output dropped before its commit leaves no file, and an old one as it was.
TEST(OutputFile, AnOutputNotCommittedLeavesNothing) {
  ScratchDir dir;
  WriteFile(dir / "kept.csv", "old");
  for (const std::string name : {"kept.csv", "new.csv"}) {
    SCOPED_TRACE(name);
    {
      OutputFile out;
      std::string error;
      ASSERT_TRUE(out.Open(dir / name, error)) << error;
      ASSERT_EQ(::write(out.Descriptor(), "partial", 7), 7);
    }
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"kept.csv"});
    EXPECT_EQ(ReadFile(dir / "kept.csv"), "old");
  }
}

// A symbolic link stays a link and its target gets the bytes, whether the target exists
// or not yet.
TEST(OutputFile, ALinkIsFollowed) {
  ScratchDir dir;
  WriteFile(dir / "target.ply", "old");
  fs::create_symlink(dir / "target.ply", dir / "link.ply");
  fs::create_symlink(dir / "later.ply", dir / "dangling.ply");
  const std::pair<std::string, std::string> cases[] = {{"link.ply", "target.ply"},
                                                       {"dangling.ply", "later.ply"}};
  for (const auto& [link, target] : cases) {
    SCOPED_TRACE(link);
    std::string error;
    ASSERT_TRUE(WriteOutput(dir / link, "through " + link, error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / link));
    EXPECT_EQ(ReadFile(dir / target), "through " + link);
  }
  EXPECT_EQ(dir.Files(),
            (std::vector<std::string>{"dangling.ply", "later.ply", "link.ply", "target.ply"}));
}

// What is not a regular file is written in place and stays what it was: a pipe gets the
// bytes, /dev/null takes them.
TEST(OutputFile, ADeviceOrAPipeIsWrittenInPlace) {
  ScratchDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  ASSERT_TRUE(WriteOutput(fifo, "into the pipe", error)) << error;
  char got[64];
  const ssize_t n = ::read(reader, got, sizeof got);
  ::close(reader);
  EXPECT_EQ(std::string(got, size_t(n > 0 ? n : 0)), "into the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"pipe"});

  OutputFile out;
  ASSERT_TRUE(out.Open("/dev/null", error)) << error;
  EXPECT_EQ(out.WritingPath(), "/dev/null");
  ASSERT_TRUE(out.WriteAndCommit("gone", error)) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A path that cannot be written: false, one line naming the path and the reason, no file.
TEST(OutputFile, APathThatCannotBeWrittenIsReported) {
  ScratchDir dir;
  const std::string missing = dir / "no-such-folder/out.png";
  std::string error;
  OutputFile out;
  EXPECT_FALSE(out.Open(missing, error));
  EXPECT_EQ(error, "cannot create a file beside '" + missing + "': No such file or directory");
  error.clear();
  EXPECT_FALSE(WriteOutput(missing, "bytes", error));
  EXPECT_EQ(error, "cannot create a file beside '" + missing + "': No such file or directory");
  EXPECT_TRUE(dir.Files().empty());
}

// The empty path is standard output, which a commit leaves open.
TEST(OutputFile, TheEmptyPathIsStandardOutput) {
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Open("", error)) << error;
  EXPECT_EQ(out.Descriptor(), STDOUT_FILENO);
  EXPECT_TRUE(out.Commit(error)) << error;
  EXPECT_NE(::fcntl(STDOUT_FILENO, F_GETFD), -1);
}

}  // namespace

// Lines given out of order reach the file in order, streamed or held, each line's buffer
// handed back empty; a failed write stops the rest and Finish tells it.
TEST(OrderedLines, LinesOutOfOrderAreWrittenInOrder) {
  const std::vector<size_t> order{2, 0, 4, 1, 3};
  for (const bool hold : {false, true}) {
    ScratchDir dir;
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(dir / "lines", error)) << error;
    ASSERT_TRUE(file.Write("head|", error));
    OrderedLines lines(file, hold);
    for (const size_t k : order) {
      std::string bytes = "line" + std::to_string(k) + "|";
      EXPECT_TRUE(lines.Put(k, bytes));
      EXPECT_TRUE(bytes.empty());
    }
    ASSERT_TRUE(lines.Finish(order.size(), error)) << error;
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(ReadFile(dir / "lines"), "head|line0|line1|line2|line3|line4|") << hold;
  }
}

// Threads taking the lines in index order and handing them in as they finish, after a
// random amount of work (the first line of a case with a slow start after much more, so that
// the lines after it pile up and, large, wait for room): the file holds every line once, in
// order, streamed or held, at every thread count, past the slots' first chunks, with empty
// lines and with lines whose waiting ones pass the bound on room many times over.
TEST(OrderedLines, LinesFromManyThreadsAreWrittenOnceInOrder) {
  struct Case {
    size_t threads;
    size_t lines;
    size_t mostBytes;  // a line's size is random up to this
    bool slowStart;
  };
  const Case cases[] = {
      {1, 300, 64, false},      {2, 3000, 64, false},   {3, 500, 4000, true},
      {8, 5000, 300, false},    {8, 60, 3 << 20, true}, {15, 2440, 20000, false},
      {15, 60, 2 << 20, false}, {32, 4000, 1000, true}, {64, 1500, 100, false},
  };
  for (const Case& c : cases) {
    // Each line's bytes and the work before it, from a seed of its own.
    std::vector<std::string> expected(c.lines);
    std::vector<uint32_t> work(c.lines);
    std::mt19937 random(uint32_t(c.threads * 7919 + c.lines));
    for (size_t k = 0; k < c.lines; ++k) {
      const size_t size = random() % (c.mostBytes + 1);
      expected[k] = std::to_string(k) + ":" + std::string(size, char('a' + k % 26));
      if (k % 17 == 5) expected[k].clear();
      work[k] = random() % 20000;
    }
    if (c.slowStart) work[0] = 3000000;
    for (const bool hold : {false, true}) {
      SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.lines) +
                   " lines, hold " + std::to_string(hold));
      ScratchDir dir;
      OutputFile file;
      std::string error;
      ASSERT_TRUE(file.Open(dir / "lines", error)) << error;
      ASSERT_TRUE(file.Write("head|", error));
      OrderedLines lines(file, hold);
      std::atomic<size_t> next{0}, refused{0};
      std::atomic<uint64_t> sink{0};
      std::vector<std::thread> threads;
      for (size_t t = 0; t < c.threads; ++t)
        threads.emplace_back([&] {
          std::string bytes;
          for (size_t k; (k = next.fetch_add(1)) < c.lines;) {
            uint64_t x = k;
            for (uint32_t i = 0; i < work[k]; ++i)
              x = x * 6364136223846793005u + 1442695040888963407u;
            sink += x;
            bytes = expected[k];
            if (!lines.Put(k, bytes)) ++refused;
            if (!bytes.empty()) ++refused;
          }
        });
      for (std::thread& thread : threads) thread.join();
      EXPECT_EQ(refused.load(), 0u);
      ASSERT_TRUE(lines.Finish(c.lines, error)) << error;
      ASSERT_TRUE(file.Commit(error)) << error;
      std::string all = "head|";
      for (const std::string& line : expected) all += line;
      const std::string written = ReadFile(dir / "lines");
      EXPECT_EQ(written.size(), all.size());
      EXPECT_TRUE(written == all);
    }
  }
}

TEST(OrderedLines, AMissingLineOrAFailedWriteIsReported) {
  ScratchDir dir;
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(dir / "lines", error));
    OrderedLines lines(file, false);
    std::string bytes = "line1";
    EXPECT_TRUE(lines.Put(1, bytes));
    EXPECT_FALSE(lines.Finish(2, error));
    EXPECT_EQ(error, "the trace ended before its last line");
  }
  OutputFile full;
  std::string error;
  ASSERT_TRUE(full.Open("/dev/full", error)) << error;
  OrderedLines lines(full, false);
  std::string bytes = "line0";
  EXPECT_FALSE(lines.Put(0, bytes));
  bytes = "line1";
  EXPECT_FALSE(lines.Put(1, bytes));
  EXPECT_FALSE(lines.Finish(2, error));
  EXPECT_EQ(error, "cannot write '/dev/full': No space left on device");
}
