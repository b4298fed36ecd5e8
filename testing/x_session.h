#pragma once
// A private X session for the end-to-end tests: its own Xvfb at 96 dots per inch with the
// openbox window manager, child processes started on it, the X tools (xdotool, xwininfo)
// asked about windows and driven as a user would, and waits for conditions.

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

// Starts the X server `server` (Xvfb, Xephyr, Xvnc...) with its own options on a free
// display, of the range FIELDLINES_E2E_DISPLAYS=20-39 gives where it is set, and waits until
// it accepts clients. Returns the display (":N"), empty when none started; pid is its process.
std::string StartXServer(const std::string& server, const std::vector<std::string>& options,
                         const std::string& log_path, pid_t& pid);
// Starts openbox on the display and waits until it manages windows (ready); its process.
pid_t StartOpenbox(const std::string& display, const std::string& log_dir, bool& ready);

class XSession {
 public:
  // Starts Xvfb on a free display (screen width x height x 24) and openbox on it, and
  // points DISPLAY at it for this process and every child.
  XSession(int width, int height, const std::string& log_dir);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Display() const { return display_; }

 private:
  pid_t xvfb_ = 0;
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
