#pragma once
// The pointer that mouse-look reads: while held, each read gives the travel since the last
// one in device pixels and puts the pointer back at the picture's centre by exactly that
// travel, so that motion arriving in between turns the next tick. On X straight through the
// server (XcbLink), on Wayland through the compositor's lock and relative motion
// (WaylandLink), elsewhere through Qt's cursor.

#include <cstdint>

class QWidget;
class WaylandLink;
class XcbLink;

struct Travel {
  int64_t dx = 0;
  int64_t dy = 0;
};

class LookPointer {
 public:
  // link and wayland may be null (at most one is not); both outlive the pointer.
  LookPointer(XcbLink* link, WaylandLink* wayland) : link_(link), wayland_(wayland) {}

  // Holds the pointer on picture from the next read on, or lets it go.
  void Hold(QWidget& picture, bool held);
  bool Held() const { return held_; }
  // The travel since the last read; the first read after Hold centres the pointer and
  // gives none. Nothing while not held.
  Travel Read(QWidget& picture);

 private:
  struct Place {
    int64_t x = 0, y = 0;
  };
  Place Centre(QWidget& picture) const;
  Place Now(QWidget& picture) const;
  void PutAt(QWidget& picture, Place p);
  void MoveBy(QWidget& picture, int64_t dx, int64_t dy);

  XcbLink* link_;
  WaylandLink* wayland_;
  bool held_ = false;
  bool centred_ = false;
};
