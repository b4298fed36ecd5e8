#pragma once
// A video made of the tool's frames: ffmpeg started with an argument list (never through a
// shell, so that any output name is written as named), reading raw frames from a pipe.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The arguments after the program name: raw blue-green-red-fourth-byte frames of w x h at
// fps on standard input, an H.264 MP4 (sides padded to even) into the file output.
std::vector<std::string> FfmpegArguments(int32_t w, int32_t h, double fps,
                                         const std::string& output);

class FfmpegPipe {
 public:
  FfmpegPipe() = default;
  FfmpegPipe(const FfmpegPipe&) = delete;
  FfmpegPipe& operator=(const FfmpegPipe&) = delete;
  ~FfmpegPipe();  // a pipe not finished is closed and ffmpeg waited for

  // Starts `ffmpeg` from PATH. Fails with one line when it is not installed.
  bool Start(int32_t w, int32_t h, double fps, const std::string& output, std::string& error);
  bool WriteFrame(std::string_view bytes, std::string& error);
  // Ends the input and waits; fails when ffmpeg did not make the video.
  bool Finish(std::string& error);

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};
