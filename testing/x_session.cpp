#include "testing/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

pid_t Spawn(const std::vector<std::string>& argv, const std::string& log_path) {
  pid_t pid = fork();
  if (pid == 0) {
    int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
      close(log);
    }
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  bool ended = WaitFor(
      [&] {
        pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || r < 0;
      },
      limit);
  if (!ended) return std::nullopt;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  if (waitpid(pid, nullptr, WNOHANG) == pid) return;
  kill(pid, SIGTERM);
  if (WaitForExit(pid, std::chrono::seconds(5))) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling interval
  }
  return true;
}

namespace {

// Starts the X server `server` with its options on `display` (":N"), or on a free display of
// its choice when it is empty, and waits until it accepts clients: it then writes its number
// to the pipe. Returns the number, empty when the server did not start (the display was
// taken, say); pid is its process.
std::string StartOn(const std::string& server, const std::vector<std::string>& options,
                    const std::string& display, const std::string& log_path, pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  std::vector<std::string> argv{server};
  if (!display.empty()) argv.push_back(display);
  argv.insert(argv.end(), options.begin(), options.end());
  for (const char* a : {"-nolisten", "tcp", "-noreset", "-displayfd"}) argv.push_back(a);
  argv.push_back(std::to_string(fds[1]));
  pid = Spawn(argv, log_path);
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
    if (poll(&p, 1, 200) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1) break;  // the server ended
      number += c;
    }
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    Stop(pid);
    pid = 0;
    return "";
  }
  number.pop_back();
  return number;
}

// The server's name and its options for the screen.
std::vector<std::string> ServerCommand(const XScreen& screen) {
  const std::string size = std::to_string(screen.Width) + "x" + std::to_string(screen.Height);
  const std::string depth = std::to_string(screen.Depth);
  const std::string dpi = std::to_string(screen.Dpi);
  std::vector<std::string> argv;
  switch (screen.Server) {
    case XServerKind::kXvfb:
      argv = {"Xvfb", "-screen", "0", size + "x" + depth, "-dpi", dpi};
      break;
    case XServerKind::kXephyr: argv = {"Xephyr", "-screen", size + "x" + depth, "-dpi", dpi}; break;
    case XServerKind::kXvnc:
      argv = {"Xvnc", "-geometry", size, "-depth", depth, "-dpi", dpi};
      break;
  }
  for (const std::string& extension : screen.Extensions) {
    argv.push_back("+extension");
    argv.push_back(extension);
  }
  argv.insert(argv.end(), screen.Options.begin(), screen.Options.end());
  return argv;
}

// Starts the server on a free display, of the range FIELDLINES_E2E_DISPLAYS=20-39 gives where
// it is set. Returns the display (":N"), empty when none started; pid is its process.
std::string StartXServer(const XScreen& screen, const std::string& log_path, pid_t& pid) {
  const std::vector<std::string> command = ServerCommand(screen);
  const std::string server = command.front();
  const std::vector<std::string> options(command.begin() + 1, command.end());
  // FIELDLINES_E2E_DISPLAYS=20-39 keeps the sessions to those display numbers (on a machine
  // shared with other X servers); without it the server takes the first free one.
  std::string number;
  int first = -1, last = -1;
  if (const char* range = std::getenv("FIELDLINES_E2E_DISPLAYS"))
    if (std::sscanf(range, "%d-%d", &first, &last) != 2) first = last = std::atoi(range);
  if (first < 0) {
    number = StartOn(server, options, "", log_path, pid);
  } else {
    for (int n = first; n <= last && number.empty(); ++n) {
      std::string name = ":";  // appended, not added: g++ 12 warns wrongly on ":" + string
      name += std::to_string(n);
      number = StartOn(server, options, name, log_path, pid);
    }
  }
  return number.empty() ? "" : ":" + number;
}

// Starts openbox on the display and waits until it manages windows (ready); its process.
pid_t StartOpenbox(const std::string& display, const std::string& log_dir, bool& ready) {
  // openbox names itself on the root window early in its start, before it handles requests
  // to map windows; a window mapped then can be left unmanaged and never shown. Its startup
  // command runs once it has started, so the session is ready when that command has run.
  const std::string started = log_dir + "/openbox-started" + display;
  unlink(started.c_str());
  const pid_t wm = Spawn({"env", "DISPLAY=" + display, "openbox", "--sm-disable", "--startup",
                          "touch '" + started + "'"},
                         log_dir + "/openbox" + display + ".log");
  ready = WaitFor([&] { return access(started.c_str(), F_OK) == 0; }) && WaitFor([&] {
            return Run("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                       .find("window id") != std::string::npos;
          });
  return wm;
}

// The server's log: xvfb.log, xephyr.log or xvnc.log.
std::string ServerLog(const XScreen& screen, const std::string& log_dir) {
  std::string name = ServerCommand(screen).front();
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return log_dir + "/" + name + ".log";
}

}  // namespace

XSession::XSession(const XScreen& screen, const std::string& log_dir) : log_dir_(log_dir) {
  display_ = StartXServer(screen, ServerLog(screen, log_dir), server_);
  if (display_.empty()) return;
  setenv("DISPLAY", display_.c_str(), 1);
  ready_ = screen.WindowManager ? StartWindowManager() : true;
}

bool XSession::StartWindowManager() {
  if (display_.empty() || wm_ > 0) return false;
  wm_ = StartOpenbox(display_, log_dir_, ready_);
  return ready_;
}

XSession::~XSession() {
  Stop(wm_);
  Stop(server_);
}

std::vector<unsigned long> VisibleWindows(pid_t pid) {
  std::istringstream out(
      Run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
  std::vector<unsigned long> windows;
  unsigned long id;
  while (out >> id) windows.push_back(id);
  return windows;
}

std::optional<unsigned long> FindWindow(pid_t pid) {
  std::vector<unsigned long> windows = VisibleWindows(pid);
  if (windows.empty()) return std::nullopt;
  return windows.front();
}

std::optional<WindowGeometry> GeometryOf(unsigned long window) {
  std::istringstream out(Run("xwininfo -id " + std::to_string(window) + " 2>/dev/null"));
  WindowGeometry g;
  int found = 0;
  std::string line;
  auto value = [](const std::string& l) { return std::atoi(l.substr(l.find(':') + 1).c_str()); };
  while (std::getline(out, line)) {
    if (line.find("Absolute upper-left X:") != std::string::npos) g.X = value(line), ++found;
    if (line.find("Absolute upper-left Y:") != std::string::npos) g.Y = value(line), ++found;
    if (line.find("  Width:") != std::string::npos) g.Width = value(line), ++found;
    if (line.find("  Height:") != std::string::npos) g.Height = value(line), ++found;
  }
  if (found != 4) return std::nullopt;
  return g;
}

Point MouseLocation() {
  std::istringstream out(Run("xdotool getmouselocation --shell"));
  Point p;
  std::string line;
  while (std::getline(out, line)) {
    if (line.rfind("X=", 0) == 0) p.X = std::atoi(line.c_str() + 2);
    if (line.rfind("Y=", 0) == 0) p.Y = std::atoi(line.c_str() + 2);
  }
  return p;
}
