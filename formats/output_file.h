#pragma once
// Where a front end's file goes: a file, replaced whole only once it is fully written, or
// standard output. The destination can be opened before the work, so that a path that
// cannot be written is reported at once and not after a long render.

#include <span>
#include <string>
#include <string_view>

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file of an output that was not committed.
  ~OutputFile();

  // Opens path; empty: standard output. A regular file (or nothing yet) is written as a
  // temporary file beside it that Commit renames over it, so that a failed run leaves no
  // file (and an old file as it was); a symbolic link is followed and its target written
  // so; what is neither (a device such as /dev/null, a pipe) is written in place. On
  // failure sets error to one line. A process ended by SIGINT, SIGTERM or SIGHUP (where it
  // left them to their default action) removes its temporary files first.
  bool Open(const std::string& path, std::string& error);

  // Writes all of bytes after those written before; on failure sets error to one line.
  bool Write(std::string_view bytes, std::string& error);
  // Writes all of the pieces, one after the other, in as few system calls as it can; on
  // failure sets error to one line, as Write does.
  bool WriteGathered(std::span<const std::string_view> pieces, std::string& error);
  // Writes all of bytes, then makes the file the path's; once per output.
  bool WriteAndCommit(std::string_view bytes, std::string& error);

  // The descriptor to write to, for output that streams.
  int Descriptor() const { return fd_; }
  // Gives the path the bytes written to Descriptor().
  bool Commit(std::string& error);

  // The file the bytes are in until Commit (the temporary name, or the path).
  const std::string& WritingPath() const { return writing_; }

 private:
  int fd_ = -1;
  bool ownsFd_ = false;
  std::string path_;     // the path as given, for messages
  std::string target_;   // the file that receives the bytes
  std::string writing_;  // the temporary file, or the target written in place
  bool temporary_ = false;
  int slot_ = -1;  // in the table of temporaries that SIGINT, SIGTERM and SIGHUP remove
};

// Writes bytes to path in one go, as OutputFile does.
bool WriteOutput(const std::string& path, std::string_view bytes, std::string& error);
