#pragma once
// A private X session for the tests: its own X server (Xvfb, or Xephyr or Xvnc where a test
// needs one) at 96 dots per inch with the openbox window manager, child processes started on
// it, the X tools (xdotool, xwininfo) asked about windows and driven as a user would, and
// waits for conditions.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Starts a program; its output goes to log_path. Returns its process id.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& log_path);
// The exit status once the process has ended within the limit; nothing otherwise.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds limit);
// Ends a process that is still running (terminate, then kill) and reaps it.
void Stop(pid_t pid);

// Runs a command through the shell and returns its standard output.
std::string Run(const std::string& command);

// Polls the condition every few milliseconds until it holds or the limit has passed.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(30));

// The X servers a test can run on, each started as a person starts it from a shell.
enum class XServerKind {
  kXvfb,    // a screen in memory
  kXephyr,  // a screen in a window of the X server that DISPLAY names when it starts
  kXvnc,    // a screen that VNC clients see and drive (Options give its port)
};

// The X server of a session and its screen. Every member has an initializer, so that a
// designated initializer may leave any of them out (-Wmissing-field-initializers).
struct XScreen {
  XServerKind Server = XServerKind::kXvfb;
  int Width = 640, Height = 360, Depth = 24;
  int Dpi = 96;
  // Extensions the test relies on, each asked for with +extension NAME (the servers have
  // them on by default; one that does not know a name says so in its log).
  std::vector<std::string> Extensions = {};
  std::vector<std::string> Options = {};  // the server's own, after the screen's
  bool WindowManager = true;              // openbox on it
};

// An X server of the test's own with its window manager: the one way the tests start an X
// server.
class XSession {
 public:
  // Starts the server on a free display, of the range FIELDLINES_E2E_DISPLAYS=20-39 gives
  // where it is set, and waits until it accepts clients; then openbox, where the screen asks
  // for it, and waits until it manages windows. Points DISPLAY at the server for this process
  // and every child. The logs go to log_dir.
  XSession(const XScreen& screen, const std::string& log_dir);
  ~XSession();  // ends the window manager, then the server
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // The server accepts clients and openbox, if it was asked for, manages windows.
  bool Ready() const { return ready_; }
  const std::string& Display() const { return display_; }
  // Starts openbox on a session started without it and waits until it manages windows.
  bool StartWindowManager();

 private:
  std::string log_dir_;
  pid_t server_ = 0;
  pid_t wm_ = 0;
  std::string display_;
  bool ready_ = false;
};

struct WindowGeometry {
  int X = 0, Y = 0, Width = 0, Height = 0;  // the client window on the screen
};

// The first visible window of the process, if it has one.
std::optional<unsigned long> FindWindow(pid_t pid);
std::vector<unsigned long> VisibleWindows(pid_t pid);
std::optional<WindowGeometry> GeometryOf(unsigned long window);
struct Point {
  int X = 0, Y = 0;
  bool operator==(const Point&) const = default;
};
Point MouseLocation();
