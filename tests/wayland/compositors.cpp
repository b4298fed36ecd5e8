/*
 * Starts each compositor as a child of a private session and takes X screenshots for the nested
 * one. Each constructor first looks for its tools, then passes Start a command line and a test for
 * the Wayland socket's file, and adds WAYLAND_DISPLAY once Start has succeeded. A missing tool or
 * a failed start ends the constructor early without throwing, so callers check Ready() before they
 * spawn a client.
 */
#include "tests/wayland/compositors.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "testing/x_session.h"

namespace {

constexpr const char* kSocket = "wl-fieldlines";  // in the session's own runtime directory

// True means the tool is absent and why holds the message; false leaves why as it was. Chained
// with ||, the calls stop at the first absent tool, so only that one is reported.
bool Missing(const std::string& tool, std::string& why) {
  if (!FindTool(tool).empty()) return false;
  why = tool + " is not installed (scripts/deps.sh installs it)";
  return true;
}

std::string Size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

CageSession::CageSession(const std::string& dir, const std::string& program,
                         const std::vector<std::string>& env)
    : WaylandSession(dir) {
  std::string why;
  if (Missing("cage", why) || Missing("grim", why)) {
    SetWhy(why);
    return;
  }
  // cage names its socket itself: the first free one of the session's runtime directory.
  const std::string socket = Dir() + "/run/wayland-0";
  // wlroots then needs no screen, no input device and no GPU: pixman draws on the CPU.
  std::vector<std::string> variables = {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                        "WLR_RENDERER=pixman"};
  variables.insert(variables.end(), env.begin(), env.end());
  // As a person starts it: no namespaces of the session's own, the program where it was
  // built when the session's user may run it there.
  if (!Start(
          {"cage", "--", RunnableBySessionUser(program) ? program : Install(program)}, variables,
          false, [&] { return access(socket.c_str(), F_OK) == 0; }, "cage"))
    return;
  // Must stay the last part of the socket path tested above, or clients would look for another
  // socket.
  AddVariables({"WAYLAND_DISPLAY=wayland-0"});
}

MutterSession::MutterSession(const std::string& dir, int width, int height) : WaylandSession(dir) {
  std::string why;
  if (Missing("mutter", why) || Missing("dbus-run-session", why)) {
    SetWhy(why);
    return;
  }
  const std::string socket = Dir() + "/run/" + kSocket;
  const std::string bus_file = Dir() + "/home/bus";
  // exec puts mutter in the shell's place, so dbus-run-session's child, and with it the bus, lasts
  // as long as mutter. A size of 1280 and 720 ends the command in "--virtual-monitor 1280x720".
  const std::string mutter = std::string("exec mutter --headless --wayland --no-x11 ") +
                             "--wayland-display=" + kSocket + " --virtual-monitor " +
                             Size(width, height);
  if (!Start(
          {"dbus-run-session", "--", "sh", "-c",
           "echo \"$DBUS_SESSION_BUS_ADDRESS\" > " + bus_file + " && " + mutter},
          {}, true, [&] { return access(socket.c_str(), F_OK) == 0; }, "mutter"))
    return;
  // No wait is needed: the shell writes this file before it starts mutter, and mutter's socket
  // exists by now. If the file can't be read, bus_ stays empty.
  std::ifstream in(bus_file);
  std::getline(in, bus_);
  AddVariables({std::string("WAYLAND_DISPLAY=") + kSocket});
}

KwinSession::KwinSession(const std::string& dir, int width, int height) : WaylandSession(dir) {
  std::string why;
  if (Missing("dbus-run-session", why)) {
    SetWhy(why);
    return;
  }
  // Looked up directly, not through Missing, because Install needs the path.
  const std::string kwin = FindTool("kwin_wayland");
  if (kwin.empty()) {
    SetWhy("kwin_wayland is not installed (scripts/deps.sh installs it)");
    return;
  }
  const std::string copy = Install(kwin);
  const std::string socket = Dir() + "/run/" + kSocket;
  if (!Start(
          {"dbus-run-session", "--", copy, "--virtual", "--width", std::to_string(width),
           "--height", std::to_string(height), "--socket", kSocket, "--no-lockscreen"},
          {}, true, [&] { return access(socket.c_str(), F_OK) == 0; }, "kwin_wayland"))
    return;
  AddVariables({std::string("WAYLAND_DISPLAY=") + kSocket});
}

WestonSession::WestonSession(const std::string& dir, const std::string& x_display, int width,
                             int height)
    : WaylandSession(dir) {
  std::string why;
  if (Missing("weston", why)) {
    SetWhy(why);
    return;
  }
  const std::string socket = Dir() + "/run/" + kSocket;
  std::vector<std::string> argv = {"weston", std::string("--socket=") + kSocket,
                                   "--width=" + std::to_string(width),
                                   "--height=" + std::to_string(height), "--idle-time=0"};
  // x_display decides three things that must agree: empty gives the headless backend, no DISPLAY
  // and true for Start's flag; ":5" gives the X11 backend, DISPLAY=:5 and false.
  if (x_display.empty()) {
    argv.push_back("--backend=headless-backend.so");
  } else {
    argv.push_back("--backend=x11-backend.so");
    argv.push_back("--use-pixman");
  }
  // In the machine's namespaces: weston reaches the test's X server through its socket.
  std::vector<std::string> env;
  if (!x_display.empty()) env.push_back("DISPLAY=" + x_display);
  if (!Start(
          argv, env, x_display.empty(), [&] { return access(socket.c_str(), F_OK) == 0; },
          "weston"))
    return;
  AddVariables({std::string("WAYLAND_DISPLAY=") + kSocket});
}

QImage XScreenshot(const std::string& x_display, const std::string& path) {
  const pid_t pid =
      Spawn({"import", "-display", x_display, "-window", "root", path}, path + ".log");
  const std::optional<int> status = WaitForExit(pid, std::chrono::seconds(30));
  // No status after 30 seconds means import is still running, so it is stopped here.
  if (!status) Stop(pid);
  // An empty optional is unequal to 0, so a timeout returns a null image just as a failing exit
  // does.
  if (status != 0) return QImage();
  QImage shot(QString::fromStdString(path));
  // The pixels are in memory by now; removing the file keeps a later failed shot from being read
  // as this one.
  std::filesystem::remove(path);
  return shot.isNull() ? shot : shot.convertToFormat(QImage::Format_RGB32);
}
