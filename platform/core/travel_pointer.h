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
// A put-back did not hold when
//   - the first reading after it that differs from where the pointer was put lies far from
//     that place (a quarter of the monitor's smaller side or more) and within a quarter of
//     that distance from where the pointer was before the put (a nested server, which shows
//     its own warp until the user's pointer next moves: a reading equal to where the pointer
//     was put decides nothing); or
//   - kEchoes readings in a row after puts that moved the pointer are exactly the reading
//     before (a remote desktop whose client sends back where its own pointer still is).
// So that a hand moving at an even pace, which also reads the same place tick after tick
// while each put brings the pointer back, is not taken for the second kind, a pointer in
// motion is put back off the centre by kProbe pixels on both axes, the other way each tick
// (readings are corrected for it, and at rest it goes back to the centre exactly): where
// puts hold the readings follow the probe, where they do not the readings stay. A reading
// that looks so once turns nothing at once: where the puts hold its travel is left in the
// pointer and read with the next reading.

#include <cstdint>
#include <string>

#include "platform/core/pointer_device.h"

class TravelPointer final : public PointerDevice {
 public:
  static constexpr int32_t kEdgeTries = 2;
  static constexpr int32_t kEchoes = 2;
  static constexpr int32_t kProbe = 2;

  // device outlives this one; program names the program in the line it writes.
  TravelPointer(PointerDevice& device, std::string program);

  void SetMonitor(const DeviceRect& monitor) override;
  PointAPI Read() override;
  void PutAt(int32_t x, int32_t y) override;
  void PutBy(int32_t dx, int32_t dy) override;
  void Hold(bool held) override { device_.Hold(held); }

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
  PointAPI ReadHeld(PointAPI r);
  void PutHeld(PointAPI target, bool moving);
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
  // Held: the latest reading as the core was given it, where the core put the pointer, the
  // probe's offset of the device's pointer from it, and the echoes in a row.
  PointAPI given_;
  PointAPI target_;
  PointAPI probe_;
  int32_t probe_sign_ = 1;
  bool moved_since_read_ = false;
  int32_t echoes_ = 0;
  int32_t edge_held_ = 0, edge_failed_ = 0;
  bool said_ = false;
};
