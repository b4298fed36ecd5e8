#pragma once
// Mouse-look by the travel, whatever the pointer: a pointer device over another one that
// finds out whether putting the pointer back holds, and keeps the travel when it does not.
//
// Where a put-back holds (a desktop's own X server, Qt's cursor) this device is the one
// below, unchanged: the window core reads, and puts the pointer back at the centre, every
// tick. Where it does not (a nested X server driven by the user's own pointer, a remote
// desktop, a virtual machine, a tablet: absolute positions that the server's warp does not
// move), the next reading shows the pointer where the user left it, not where it was put.
// Seen once, that is said on standard error, and from then on:
//   - a reading gives the cursor the window core last put plus the pointer's travel since
//     the reading before, so the camera turns by the travel between readings;
//   - the pointer is put back (at the centre of the monitor) only when it nears the
//     monitor's edge, and the reading after it tells whether that held; where none of the
//     first kEdgeTries held, it is not put back at all.
//
// A device that knows its puts do not hold (PointerDevice::PutsHold) is read by travel from
// the first reading, and never put back: a remote desktop's client puts the pointer where its
// own is, late, so that a put would count as travel once it lands.
//
// A put-back did not hold when the first reading after it that differs from where the
// pointer was put lies far from that place (a quarter of the monitor's smaller side or more)
// and within a quarter of that distance from where the pointer was before the put: the
// pointer is where the user left it. A reading equal to where the pointer was put decides
// nothing (a nested server shows its own warp until the user's pointer next moves). A hand
// that moves the pointer so far in one tick, twice over in the same direction, is rare; one
// that moves it at an even pace reads the same place tick after tick as a pointer that stays
// does, so nearer readings decide nothing.
//
// So that the answer does not depend on where the user's pointer happens to be, the first
// put while the pointer is held goes, where the pointer is nearer than half the monitor's
// smaller side to where it is to be put, that far beside it instead (the probe), and readings
// are given as if the put had gone where asked. The first reading that differs then tells:
// near the probe, the put held, and the next put takes the pointer where it belongs; near
// where the user left it, it did not. Letting go of the pointer before that puts it back
// where it belongs, and the next hold probes again.

#include <cstdint>
#include <string>

#include "platform/core/pointer_device.h"

class TravelPointer final : public PointerDevice {
 public:
  static constexpr int32_t kEdgeTries = 2;

  // device outlives this one; program names the program in the line it writes.
  TravelPointer(PointerDevice& device, std::string program);

  void SetMonitor(const DeviceRect& monitor) override;
  PointAPI Read() override;
  void PutAt(int32_t x, int32_t y) override;
  void PutBy(int32_t dx, int32_t dy) override;
  void Hold(bool held) override;

  // Whether put-backs were found not to hold, and whether the pointer is put back at all.
  bool ByTravel() const { return mode_ != Mode::kHolds; }
  bool PutsBack() const { return mode_ != Mode::kNoPut; }

 private:
  enum class Mode { kHolds, kTravel, kNoPut };
  // A put whose first differing reading is still to come.
  struct Check {
    bool Pending = false;
    PointAPI Before;    // where the pointer was
    PointAPI Expected;  // where it was put
  };

  void Expect(PointAPI before, PointAPI expected);
  PointAPI ProbeFor(PointAPI from, PointAPI put) const;
  void DropProbe();
  PointAPI ReadHeld(PointAPI r);
  void StartTravel(PointAPI r);
  void KnowDevice();
  void PutBackNearEdge();
  int32_t FarDistance() const;
  void SayOnce();

  PointerDevice& device_;
  std::string program_;
  DeviceRect monitor_;
  Mode mode_ = Mode::kHolds;
  Check check_;
  PointAPI real_;    // the latest reading of the device (or where a put that held left it)
  PointAPI cursor_;  // by travel: the cursor the window core reads and puts
  int32_t edge_held_ = 0, edge_failed_ = 0;
  bool said_ = false;
  bool held_ = false;
  bool known_ = false;  // a put far from where the pointer was has been seen to hold
  PointAPI probe_;  // held, not known: where the device's pointer is, less where it is taken to be
};
