#include "platform/core/travel_pointer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

constexpr int32_t kLeastFar = 32;  // pixels: on any monitor, more than a jitter

bool Same(PointAPI a, PointAPI b) { return a.x == b.x && a.y == b.y; }

// The larger of the distances along x and along y.
int64_t Distance(PointAPI a, PointAPI b) {
  return std::max(std::llabs(int64_t(a.x) - b.x), std::llabs(int64_t(a.y) - b.y));
}

int32_t Offset(int32_t v, int64_t by) { return int32_t(int64_t(v) + by); }
PointAPI Plus(PointAPI a, PointAPI b) { return PointAPI{Offset(a.x, b.x), Offset(a.y, b.y)}; }
PointAPI Minus(PointAPI a, PointAPI b) {
  return PointAPI{Offset(a.x, -int64_t(b.x)), Offset(a.y, -int64_t(b.y))};
}

}  // namespace

TravelPointer::TravelPointer(PointerDevice& device, std::string program)
    : device_(device), program_(std::move(program)) {}

void TravelPointer::SetMonitor(const DeviceRect& monitor) {
  monitor_ = monitor;
  device_.SetMonitor(monitor);
}

int32_t TravelPointer::FarDistance() const {
  return std::max(std::min(monitor_.Width, monitor_.Height) / 4, kLeastFar);
}

void TravelPointer::Expect(PointAPI before, PointAPI expected) {
  if (Same(before, expected)) return;  // nothing moved: nothing to learn
  check_ = Check{true, before, expected};
}

// Half the monitor's smaller side beside `put`, level with it, on its side away from `from`
// (so at least that far from `from`), kept on the monitor.
PointAPI TravelPointer::ProbeFor(PointAPI from, PointAPI put) const {
  const int32_t away = 2 * FarDistance();
  const int64_t x = from.x >= put.x ? int64_t(put.x) - away : int64_t(put.x) + away;
  const int64_t inside = std::clamp<int64_t>(x, 0, std::max(monitor_.Width - 1, 0));
  return PointAPI{int32_t(inside - put.x), 0};
}

// The device's pointer goes where it is taken to be.
void TravelPointer::DropProbe() {
  if (Same(probe_, PointAPI{})) return;
  device_.PutBy(-probe_.x, -probe_.y);
  probe_ = PointAPI{};
}

void TravelPointer::Hold(bool held) {
  if (!held && mode_ == Mode::kHolds && !Same(probe_, PointAPI{})) {
    DropProbe();
    check_.Pending = false;
  }
  held_ = held;
  device_.Hold(held);
}

void TravelPointer::SayOnce() {
  if (said_) return;
  said_ = true;
  std::fprintf(stderr,
               "%s: the pointer cannot be held on this display (it stays where the user left "
               "it when put back): the mouse turns the camera by its travel\n",
               program_.c_str());
}

// From now on by travel; the reading r turns nothing but what it shows beyond `cursor_`.
void TravelPointer::StartTravel(PointAPI r) {
  mode_ = Mode::kTravel;
  check_.Pending = false;
  real_ = r;
  SayOnce();
}

// A device that knows its puts do not hold goes by travel, with no put at all, from the first
// use on.
void TravelPointer::KnowDevice() {
  if (mode_ != Mode::kHolds || device_.PutsHold()) return;
  cursor_ = real_;
  StartTravel(device_.Read());
  mode_ = Mode::kNoPut;
}

PointAPI TravelPointer::Read() {
  KnowDevice();
  const PointAPI r = device_.Read();
  if (mode_ == Mode::kHolds) return ReadHeld(r);
  if (check_.Pending) {
    if (Same(r, check_.Expected)) return cursor_;  // undecided, and nothing to turn by
    check_.Pending = false;
    if (Distance(r, check_.Before) < Distance(r, check_.Expected)) {
      real_ = check_.Before;  // an edge put that did not hold: the travel from before it
      if (++edge_failed_ >= kEdgeTries && edge_held_ == 0) mode_ = Mode::kNoPut;
    } else {
      real_ = check_.Expected;
      ++edge_held_;
    }
  }
  cursor_ = Plus(cursor_, Minus(r, real_));
  real_ = r;
  return cursor_;
}

PointAPI TravelPointer::ReadHeld(PointAPI r) {
  if (check_.Pending && !Same(r, check_.Expected)) {
    check_.Pending = false;
    const int64_t far = Distance(r, check_.Expected);
    const int64_t near = Distance(r, check_.Before);
    if (far >= FarDistance() && 4 * near <= far) {  // where it was, not where it was put
      cursor_ = Plus(Minus(check_.Expected, probe_), Minus(r, check_.Before));
      probe_ = PointAPI{};
      StartTravel(r);
      return cursor_;
    }
    if (Distance(check_.Before, check_.Expected) >= 2 * int64_t(FarDistance())) known_ = true;
  }
  real_ = r;
  return Minus(r, probe_);
}

void TravelPointer::PutAt(int32_t x, int32_t y) {
  KnowDevice();
  if (mode_ == Mode::kHolds) {
    // Where the user's pointer is, for the first reading after the put to be judged by.
    real_ = device_.Read();
    const PointAPI put{x, y};
    const PointAPI taken = Minus(real_, probe_);  // where the window takes the pointer to be
    if (known_ || !held_) {
      probe_ = PointAPI{};
    } else if (!check_.Pending) {
      probe_ =
          Distance(taken, put) < 2 * int64_t(FarDistance()) ? ProbeFor(taken, put) : PointAPI{};
    }
    device_.PutAt(x + probe_.x, y + probe_.y);
    Expect(real_, Plus(put, probe_));
    return;
  }
  cursor_ = PointAPI{x, y};
  if (!check_.Pending) real_ = device_.Read();  // the travel from here on
  PutBackNearEdge();
}

void TravelPointer::PutBy(int32_t dx, int32_t dy) {
  KnowDevice();
  if (mode_ == Mode::kHolds) {
    // Once the puts are known to hold, the probe's offset goes with this put.
    const PointAPI by = known_ ? Minus(PointAPI{dx, dy}, probe_) : PointAPI{dx, dy};
    if (known_) probe_ = PointAPI{};
    device_.PutBy(by.x, by.y);
    Expect(real_, Plus(real_, by));
    return;
  }
  cursor_ = Plus(cursor_, PointAPI{dx, dy});
  PutBackNearEdge();
}

// By travel, the pointer goes back to the monitor's centre only near its edge, and only
// where that has not always failed.
void TravelPointer::PutBackNearEdge() {
  if (mode_ != Mode::kTravel || check_.Pending) return;
  const int32_t margin = std::min(monitor_.Width, monitor_.Height) / 8;
  const bool near_edge = real_.x < margin || real_.y < margin ||
                         real_.x >= monitor_.Width - margin || real_.y >= monitor_.Height - margin;
  if (!near_edge) return;
  const PointAPI centre{monitor_.Width / 2, monitor_.Height / 2};
  device_.PutAt(centre.x, centre.y);
  Expect(real_, centre);
}
