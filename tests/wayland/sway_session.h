#pragma once
// A private headless sway for the Wayland end-to-end tests, with or without Xwayland, and
// the programs the tests run in it: the viewers, grim for screenshots, wtype for keys,
// swaymsg, and the virtual pointer (virtual_pointer.cpp).
//
// sway refuses to run as root. Run as root (as CI does), the session runs as the user id
// 1000, which need not exist on the machine: its runtime directory and home are made in the
// session's directory and given to that id, and every program of the session runs as it
// (setpriv). It also runs in a mount and network namespace of its own, with a /tmp of its
// own, so that its Xwayland takes X display :0 of that namespace and no display or socket
// of the machine (where the machine refuses namespaces: in its own, and Xwayland takes a
// free display). Run as any other user, the session is that user's, in the machine's
// namespaces.
//
// The session's directory is directly in /tmp: the namespace's /tmp holds it at the same
// path, so that the test and the session's programs name its files alike.

#include <sys/types.h>

#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

class SwaySession {
 public:
  struct Setup {
    bool Xwayland = false;
    int Width = 1280, Height = 800;  // the output's mode, in device pixels
    int Scale = 1;
  };

  // Starts sway and waits until it runs its configuration's commands. dir: an empty
  // directory directly in /tmp.
  SwaySession(const Setup& setup, const std::string& dir);
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  // False when the session could not start; Why says what went wrong.
  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }
  const std::string& Dir() const { return dir_; }
  // The X display of Xwayland as the session's programs see it; empty without Xwayland.
  const std::string& XDisplay() const { return x_display_; }

  // Copies a program into the session (where its user may run it) and returns its path.
  std::string Install(const std::string& path);
  // Starts argv in the session as its user, with the session's environment and extra
  // (NAME=VALUE each) on top; output to log_path. Returns the process id.
  pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
              const std::string& log_path);
  // Runs argv in the session to its end; true when it exited with 0.
  bool Call(const std::vector<std::string>& argv);
  // The whole output as the compositor shows it, in device pixels, the cursor included (a
  // headless output draws it into its frames). A null image when grim failed.
  QImage Screenshot();

  // The argument list that runs argv in the session (for programs the test talks to).
  std::vector<std::string> Command(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& extra) const;

 private:
  std::string dir_;
  bool as_other_user_ = false;   // run as root: uid 1000
  bool own_namespaces_ = false;  // run as root where namespaces may be made: of its own
  pid_t sway_ = 0;
  std::vector<std::string> environment_;
  std::string x_display_;
  bool ready_ = false;
  std::string why_;
  int shots_ = 0;
};

// The virtual pointer of the session: one pointer device on the seat while it runs.
class SessionPointer {
 public:
  explicit SessionPointer(SwaySession& session);
  ~SessionPointer();
  SessionPointer(const SessionPointer&) = delete;
  SessionPointer& operator=(const SessionPointer&) = delete;

  bool Ready() const { return ready_; }
  // Relative motion as a mouse sends it, in the output's logical pixels.
  void Move(double dx, double dy);
  // Absolute motion to (x, y) of the output's w x h.
  void To(int x, int y, int w, int h);
  void Press(int button);
  void Release(int button);
  // Returns once the compositor has had everything sent before.
  bool Sync();

 private:
  bool Send(const std::string& line);
  std::string ReadLine();

  pid_t pid_ = 0;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  bool ready_ = false;
};

// The program's full path if it is on PATH, empty otherwise.
std::string FindTool(const std::string& name);
