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
      cursor_ = Plus(check_.Expected, Minus(r, check_.Before));
      StartTravel(r);
      return cursor_;
    }
  }
  real_ = r;
  return r;
}

void TravelPointer::PutAt(int32_t x, int32_t y) {
  KnowDevice();
  if (mode_ == Mode::kHolds) {
    // Where the user's pointer is, for the first reading after the put to be judged by.
    real_ = device_.Read();
    device_.PutAt(x, y);
    Expect(real_, PointAPI{x, y});
    return;
  }
  cursor_ = PointAPI{x, y};
  if (!check_.Pending) real_ = device_.Read();  // the travel from here on
  PutBackNearEdge();
}

void TravelPointer::PutBy(int32_t dx, int32_t dy) {
  KnowDevice();
  if (mode_ == Mode::kHolds) {
    device_.PutBy(dx, dy);
    Expect(real_, Plus(real_, PointAPI{dx, dy}));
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
