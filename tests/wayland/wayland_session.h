#pragma once
// A private Wayland compositor for the end-to-end tests, and the programs the tests run in it.
// What every compositor's session shares; sway_session.h, compositors.h say how each starts.
//
// Run as root (as CI does), the session runs as the user id 1000, which need not exist on
// the machine (sway, cage and mutter refuse root or want a user of their own): its runtime
// directory and home are made in the session's directory and given to that id, and every
// program of the session runs as it (setpriv). It also runs, where asked, in a mount and
// network namespace of its own, with a /tmp of its own, so that an Xwayland takes X display
// :0 of that namespace and no display or socket of the machine (where the machine refuses
// namespaces: in its own). Run as any other user, the session is that user's, in the
// machine's namespaces.
//
// The session's directory is directly in /tmp: the namespace's /tmp holds it at the same
// path, so that the test and the session's programs name its files alike.

#include <sys/types.h>

#include <QImage>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class WaylandSession {
 public:
  // dir: an empty directory directly in /tmp.
  explicit WaylandSession(const std::string& dir);
  virtual ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // False when the session could not start; Why says what went wrong.
  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }
  const std::string& Dir() const { return dir_; }
  // The X display of Xwayland as the session's programs see it; empty without Xwayland.
  const std::string& XDisplay() const { return x_display_; }
  // The compositor's process (the root of the session's processes).
  pid_t Compositor() const { return compositor_; }

  // Copies a program into the session (where its user may run it) and returns its path.
  std::string Install(const std::string& path);
  // Whether the session's user may run the program at path where it is.
  bool RunnableBySessionUser(const std::string& path) const;
  // Starts argv in the session as its user, with the session's environment and extra
  // (NAME=VALUE each) on top; output to log_path. Returns the process id.
  pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
              const std::string& log_path);
  // Runs argv in the session to its end; true when it exited with 0.
  bool Call(const std::vector<std::string>& argv);
  // The whole output as a wlroots compositor shows it (grim), in device pixels, the cursor
  // included (a headless output draws it into its frames). A null image when grim failed.
  QImage Screenshot();

  // The argument list that runs argv in the session (for programs the test talks to).
  std::vector<std::string> Command(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& extra) const;

 protected:
  // Starts the compositor (argv, with environment env on top of the session's own) and waits
  // until ready() holds or it has ended; what names it in Why. The session's programs get
  // WAYLAND_DISPLAY=socket and the variables in more.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             bool own_namespaces, const std::function<bool()>& ready, const std::string& what);
  void SetWhy(const std::string& why) { why_ = why; }
  void AddVariables(const std::vector<std::string>& variables);
  void SetXDisplay(const std::string& display) { x_display_ = display; }
  bool AsOtherUser() const { return as_other_user_; }

 private:
  std::string dir_;
  bool as_other_user_ = false;   // run as root: uid 1000
  bool own_namespaces_ = false;  // in a mount and network namespace of its own
  pid_t compositor_ = 0;
  std::vector<std::string> environment_;
  std::string x_display_;
  bool ready_ = false;
  std::string why_;
  int shots_ = 0;
};

// Processor time, in clock ticks, that the process and all its descendants have used so far
// (/proc); 0 for a process that is gone.
int64_t ProcessorTicks(pid_t root);
// The share of one core that the processes used over a span of the steady clock: ticks
// over span, both measured by the caller.
double CoreShare(int64_t ticks, std::chrono::steady_clock::duration span);

// The program's full path if it is on PATH, empty otherwise.
std::string FindTool(const std::string& name);
