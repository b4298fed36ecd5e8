/*
 * Encodes raw BGRA frames into an H.264 MP4 by piping them to an ffmpeg child process. Start
 * spawns the child with the pipe's read end as its standard input, WriteFrame feeds it pixel
 * bytes, and Finish ends the input and judges the exit status. The pipe's write end and the
 * process id are kept between these calls; -1 in either leaves the destructor nothing to do for
 * it.
 */
#include "tools/fieldlines/ffmpeg_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

std::vector<std::string> FfmpegArguments(int32_t w, int32_t h, double fps,
                                         const std::string& output) {
  char rate[32];
  // 17 significant digits bring back the same double when parsed: 29.97 is passed as
  // 29.969999999999999.
  std::snprintf(rate, sizeof rate, "%.17g", fps);
  // Raw video has no header, so format, size and rate must precede -i. The pad filter rounds odd
  // sizes up, as yuv420p halves the colour planes both ways: 301x203 becomes 302x204.
  return {"-hide_banner",
          "-loglevel",
          "error",
          "-nostats",
          "-y",
          "-f",
          "rawvideo",
          "-pix_fmt",
          "bgra",
          "-video_size",
          std::to_string(w) + "x" + std::to_string(h),
          "-framerate",
          rate,
          "-i",
          "pipe:0",
          "-an",
          "-vf",
          "pad=ceil(iw/2)*2:ceil(ih/2)*2",
          "-c:v",
          "libx264",
          "-pix_fmt",
          "yuv420p",
          "-f",
          "mp4",
          "file:" + output};  // file: takes the name as it is, colons and leading dashes too
}

FfmpegPipe::~FfmpegPipe() {
  // Closing comes before waiting: ffmpeg reads until end of input, so the wait could otherwise
  // hang.
  if (fd_ >= 0) ::close(fd_);
  if (pid_ > 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

bool FfmpegPipe::Start(int32_t w, int32_t h, double fps, const std::string& output,
                       std::string& error) {
  int ends[2];
  // Close-on-exec keeps the write end out of ffmpeg, which would otherwise hold its own input
  // open; the dup2 copy on standard input does not inherit the flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  // A write to an ffmpeg that has stopped then fails with EPIPE instead of ending the tool.
  ::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> args = FfmpegArguments(w, h, fps, output);
  args.insert(args.begin(), "ffmpeg");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // These pointers refer into args, which must stay unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawnp(&pid_, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  // posix_spawnp returns the error number itself rather than setting errno.
  if (spawned != 0) {
    pid_ = -1;
    ::close(ends[1]);
    error = spawned == ENOENT
                ? "a video needs ffmpeg, which is not installed (Debian: apt-get install ffmpeg); "
                  "write pictures instead, e.g. --out frames/f%05d.png"
                : std::string("cannot start ffmpeg: ") + std::strerror(spawned);
    return false;
  }
  fd_ = ends[1];
  return true;
}

bool FfmpegPipe::WriteFrame(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the loop sends the rest.
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno == EPIPE ? "ffmpeg stopped reading the frames"
                             : std::string("cannot write to ffmpeg: ") + std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

bool FfmpegPipe::Finish(std::string& error) {
  ::close(fd_);
  fd_ = -1;
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  // The child is reaped, so the destructor must not wait for this id again.
  pid_ = -1;
  if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "ffmpeg could not make the video (its message is above)";
    return false;
  }
  return true;
}
