#pragma once
// A private headless sway for the Wayland end-to-end tests (wayland_session.h), with or
// without Xwayland, with the tests' configuration or Debian's, and the programs the tests
// run in it: the viewers, grim for screenshots, wtype for keys, swaymsg, and the virtual
// pointer (virtual_pointer.cpp), which any wlroots compositor takes.

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/wayland/wayland_session.h"

class SwaySession : public WaylandSession {
 public:
  struct Setup {
    bool Xwayland = false;
    int Width = 1280, Height = 800;  // the output's mode, in device pixels
    int Scale = 1;
    // Debian's own configuration (/etc/sway/config: a wallpaper, a bar, no seat block)
    // instead of the tests' seat with pointer constraints and no borders.
    bool DebianConfig = false;
  };

  // Starts sway and waits until it runs its configuration's commands. dir: an empty
  // directory directly in /tmp.
  SwaySession(const Setup& setup, const std::string& dir);
};

// The virtual pointer of the session: one pointer device on the seat while it runs.
class SessionPointer {
 public:
  explicit SessionPointer(WaylandSession& session);
  // Another program that speaks the same lines (remote_pointer.cpp), installed in the session.
  SessionPointer(WaylandSession& session, const std::vector<std::string>& program);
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
