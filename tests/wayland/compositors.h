#pragma once
// The compositors people reach the viewers through, each started as a private session of the
// tests (wayland_session.h): the cage kiosk (headless), GNOME's mutter (headless, a virtual
// monitor), KDE's kwin (virtual), and weston's X11 backend in an X server of the test's own
// (the test then drives weston through that server's input, as a user of a nested desktop).

#include <string>
#include <vector>

#include "tests/wayland/wayland_session.h"

// cage running program as its client, as a kiosk runs one and as a person starts it (in the
// session's fresh runtime directory, with no namespaces of its own), maximised on its
// 1280x720 output, with the variables env (NAME=VALUE each); the program's output goes to
// the session's compositor.log.
class CageSession : public WaylandSession {
 public:
  CageSession(const std::string& dir, const std::string& program,
              const std::vector<std::string>& env = {});
};

// mutter --headless under a D-Bus session of its own, one virtual monitor of width x height.
// Bus is the address of that D-Bus session, as the session's programs reach it.
class MutterSession : public WaylandSession {
 public:
  MutterSession(const std::string& dir, int width, int height);
  const std::string& Bus() const { return bus_; }

 private:
  std::string bus_;
};

// kwin_wayland --virtual under a D-Bus session of its own. The packaged binary may carry a
// file capability that a container refuses to execute: a plain copy of it runs.
class KwinSession : public WaylandSession {
 public:
  KwinSession(const std::string& dir, int width, int height);
};

// weston with its X11 backend: one output of width x height as a window of the X display
// x_display (which the test runs and drives), with the pixman renderer. With no X display:
// its headless backend, which has no seat at all (no input device).
class WestonSession : public WaylandSession {
 public:
  WestonSession(const std::string& dir, const std::string& x_display, int width, int height);
};

// The root window of an X display as an image (ImageMagick's import); null on failure.
QImage XScreenshot(const std::string& x_display, const std::string& path);
