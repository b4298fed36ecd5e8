/*
 * Starts a headless sway for a test and drives a pointer program inside such a session. The
 * session writes its own configuration, waits until sway has run a command that saves its
 * environment, and takes from that file the variables later programs need. The pointer is a child
 * process with a pipe each way: commands go out as lines, and only the start and a sync wait for
 * an answer.
 */
#include "tests/wayland/sway_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/x_session.h"
#include "tests/wayland/wayland_session.h"

namespace {

// The variables of the session's environment file that its programs need.
std::vector<std::string> SessionVariables(const std::string& path, std::string& x_display) {
  std::vector<std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    for (const char* name : {"WAYLAND_DISPLAY=", "SWAYSOCK=", "DISPLAY="}) {
      // The match must be at the line's start, otherwise "DISPLAY=" would also be found inside
      // "WAYLAND_DISPLAY=".
      if (line.rfind(name, 0) != 0) continue;
      out.push_back(line);
      // "DISPLAY=" is 8 characters long, so "DISPLAY=:1" leaves ":1". Without such a line
      // x_display stays as the caller had it.
      if (std::string(name) == "DISPLAY=") x_display = line.substr(8);
    }
  }
  return out;
}

}  // namespace

// Each missing tool or file is recorded as the reason and ends the constructor before anything is
// started.
SwaySession::SwaySession(const Setup& setup, const std::string& dir) : WaylandSession(dir) {
  for (const char* tool : {"sway", "swaymsg", "grim", "wtype"}) {
    if (FindTool(tool).empty()) {
      SetWhy(std::string(tool) + " is not installed (scripts/deps.sh installs it)");
      return;
    }
  }
  if (setup.Xwayland && FindTool("Xwayland").empty()) {
    SetWhy("Xwayland is not installed (scripts/deps.sh installs it)");
    return;
  }
  if (setup.DebianConfig && access("/etc/sway/config", R_OK) != 0) {
    SetWhy("/etc/sway/config is missing (the sway package installs it)");
    return;
  }
  const std::string env_file = Dir() + "/home/session.env";  // written by the session's user
  {
    std::ofstream config(Dir() + "/config");
    if (setup.DebianConfig) {
      config << "include /etc/sway/config\n";
    } else {
      config << "seat seat0 pointer_constraint enable\n"
             << "seat seat0 fallback true\n"
             << "default_border none\n";
    }
    // sway runs the exec line itself, so the saved environment holds the sockets it chose. The
    // file is written under another name and then renamed, so the wait below, which only looks for
    // its existence, cannot find it half written.
    config << "xwayland " << (setup.Xwayland ? "enable" : "disable") << "\n"
           << "output HEADLESS-1 resolution " << setup.Width << "x" << setup.Height << " scale "
           << setup.Scale << " position 0 0\n"
           << "exec sh -c 'env > " << env_file << ".part && mv " << env_file << ".part " << env_file
           << "'\n";
  }
  if (!Start(
          {"sway", "-c", Dir() + "/config"},
          {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}, true,
          [&] { return access(env_file.c_str(), F_OK) == 0; }, "sway"))
    return;
  std::string x_display;
  // This call also fills x_display, so it must come before SetXDisplay.
  AddVariables(SessionVariables(env_file, x_display));
  SetXDisplay(x_display);
}

SessionPointer::SessionPointer(WaylandSession& session)
    : SessionPointer(session, {session.Dir() + "/bin/virtual_pointer"}) {}

SessionPointer::SessionPointer(WaylandSession& session, const std::vector<std::string>& program) {
  int to[2], from[2];
  // Close-on-exec keeps the pipes' original ends out of the program; the copies dup2 makes on 0
  // and 1 stay open. If the program kept a write end of its own input, it would never see that
  // input end.
  if (pipe2(to, O_CLOEXEC) != 0) return;
  if (pipe2(from, O_CLOEXEC) != 0) {
    close(to[0]);
    close(to[1]);
    return;
  }
  // The command and the log's path are put together before the fork, so the child need not use the
  // session.
  const std::vector<std::string> argv = session.Command(program, {});
  const std::string log = session.Dir() + "/virtual_pointer.log";
  pid_ = fork();
  if (pid_ == 0) {
    dup2(to[0], 0);
    dup2(from[1], 1);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (err >= 0) dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp failed; _exit leaves without flushing stdio buffers copied from the
    // parent or running its exit handlers.
    _exit(127);
  }
  // The parent gives up the child's ends, so that the program's exit shows as end of file in
  // ReadLine.
  close(to[0]);
  close(from[1]);
  to_ = fdopen(to[1], "w");
  from_ = fdopen(from[0], "r");
  ready_ = ReadLine() == "ready";
}

// The order matters: closing the input asks the program to finish, it gets 10 seconds for that
// before Stop, and its output pipe stays open until then, so a last write does not fail.
SessionPointer::~SessionPointer() {
  if (to_ != nullptr) fclose(to_);  // the end of its input ends it
  if (pid_ > 0 && !WaitForExit(pid_, std::chrono::seconds(10))) Stop(pid_);
  if (from_ != nullptr) fclose(from_);
}

bool SessionPointer::Send(const std::string& line) {
  if (to_ == nullptr) return false;
  // Without the flush the line would stay in the stdio buffer while Sync waits for its answer.
  // Success means written, not carried out.
  return std::fputs((line + "\n").c_str(), to_) >= 0 && std::fflush(to_) == 0;
}

// One line of its output, waiting up to half a minute.
std::string SessionPointer::ReadLine() {
  if (from_ == nullptr) return "";
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The descriptor is polled and read directly, never through from_'s buffer, where bytes already
  // fetched would be invisible to poll.
  pollfd p{fileno(from_), POLLIN, 0};
  while (std::chrono::steady_clock::now() < deadline) {
    // A timeout or an interrupted poll only leads back to the deadline check.
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    if (read(p.fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  // End of file, a read error or the deadline gives an empty string, and a line begun but not
  // ended is dropped.
  return "";
}

void SessionPointer::Move(double dx, double dy) {
  std::ostringstream line;
  line << "move " << dx << " " << dy;
  // The result is not looked at here; a test learns from the next Sync whether the program still
  // answers.
  Send(line.str());
}

void SessionPointer::To(int x, int y, int w, int h) {
  Send("to " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
       std::to_string(h));
}

void SessionPointer::Press(int button) { Send("press " + std::to_string(button)); }
void SessionPointer::Release(int button) { Send("release " + std::to_string(button)); }

// Each sync takes exactly one line of the output, so answers stay paired with their requests.
bool SessionPointer::Sync() { return Send("sync") && ReadLine() == "ok"; }
