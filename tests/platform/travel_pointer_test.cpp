// Mouse-look by the travel over pointers of three kinds, each ticked as the viewer's tick does
// (read, turn by the reading's offset from the centre, put back relative to the reading): a
// desktop's own pointer, which every put holds; a nested server's, which shows its own warp
// until the user's pointer next moves and then the user's absolute position; a remote
// desktop's, which knows that its puts do not hold. The turn is the travel, exactly, and the
// line on standard error comes once where puts do not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/travel_pointer.h"

namespace {

constexpr DeviceRect kMonitor{0, 0, 1024, 768};
constexpr PointAPI kCentre{512, 384};

enum class Kind { Desktop, Nested, Remote };

// The user's pointer (absolute, on the monitor) and the server's.
class FakePointer final : public PointerDevice {
 public:
  FakePointer(Kind kind, PointAPI user) : kind_(kind), user_(user), server_(user) {}
  void SetMonitor(const DeviceRect&) override {}
  PointAPI Read() override { return server_; }
  void PutAt(int32_t x, int32_t y) override {
    ++puts_;
    server_ = PointAPI{x, y};
    if (kind_ == Kind::Desktop) user_ = server_;
  }
  void PutBy(int32_t dx, int32_t dy) override { PutAt(server_.x + dx, server_.y + dy); }
  void Hold(bool) override {}
  bool PutsHold() const override { return kind_ != Kind::Remote; }

  // The user moves the pointer; a nested or remote server then has the user's position.
  void Move(int32_t dx, int32_t dy) {
    user_ = PointAPI{user_.x + dx, user_.y + dy};
    if (kind_ == Kind::Desktop) {
      server_ = PointAPI{server_.x + dx, server_.y + dy};
    } else {
      server_ = user_;
    }
  }
  int32_t Puts() const { return puts_; }
  PointAPI Server() const { return server_; }

 private:
  Kind kind_;
  PointAPI user_;
  PointAPI server_;
  int32_t puts_ = 0;
};

// The viewer's side: the first tick puts the pointer at the centre outright.
struct Look {
  FakePointer Device;
  TravelPointer Pointer;
  int64_t TurnX = 0, TurnY = 0;
  bool Started = false;

  Look(Kind kind, PointAPI user) : Device(kind, user), Pointer(Device, "flyview-a") {
    Pointer.SetMonitor(kMonitor);
    Pointer.Hold(true);  // flying, the window active
  }
  void Tick() {
    if (!Started) {
      Started = true;
      Pointer.PutAt(kCentre.x, kCentre.y);
    }
    const PointAPI r = Pointer.Read();
    TurnX += r.x - kCentre.x;
    TurnY += r.y - kCentre.y;
    Pointer.PutBy(kCentre.x - r.x, kCentre.y - r.y);
  }
};

// Moves, each (dx, dy, moves before the next tick).
struct Move {
  int32_t Dx, Dy, PerTick;
};

struct TravelCase {
  const char* Name;
  Kind Pointer;
  std::vector<Move> Moves;
  int64_t Travel;  // along x
  bool ByTravel;
};

void PrintTo(const TravelCase& c, std::ostream* out) { *out << c.Name; }

std::vector<Move> Repeated(Move m, int times) { return std::vector<Move>(size_t(times), m); }

std::vector<Move> Join(std::vector<Move> a, const std::vector<Move>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Three slow moves of 30 px, then a sweep of 150 px: ten moves of 15, two to a tick.
const std::vector<Move> kMovesAndSweep = Join(Repeated({30, 0, 1}, 3), Repeated({15, 0, 2}, 10));
// A hand at an even pace: 12 px every tick, then 3 px at a time, then large moves.
const std::vector<Move> kEvenPace = Join(Join(Repeated({12, 0, 1}, 40), Repeated({3, 0, 1}, 30)),
                                         {{150, 0, 1}, {-80, 0, 1}, {100, 0, 1}});

const TravelCase kCases[] = {
    {"desktop_moves_and_sweep", Kind::Desktop, kMovesAndSweep, 240, false},
    {"desktop_even_pace", Kind::Desktop, kEvenPace, 40 * 12 + 30 * 3 + 170, false},
    {"nested_moves_and_sweep", Kind::Nested, kMovesAndSweep, 240, true},
    {"remote_moves_and_sweep", Kind::Remote, kMovesAndSweep, 240, true},
};

class Travel : public testing::TestWithParam<TravelCase> {};

// Where the user's pointer rests when the viewer starts, about the centre: far to the left,
// at the centre itself, and nearby.
const PointAPI kRests[] = {{-312, 0}, {0, 0}, {30, 0}, {-20, 45}, {150, -100}, {0, 300}};

TEST_P(Travel, TurnsByTheTravelAndSaysSoOnceWherePutsDoNotHold) {
  const TravelCase& c = GetParam();
  for (const PointAPI rest : kRests) {
    SCOPED_TRACE("rest " + std::to_string(rest.x) + "," + std::to_string(rest.y));
    Look look(c.Pointer, PointAPI{kCentre.x + rest.x, kCentre.y + rest.y});
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) look.Tick();
    ASSERT_EQ(look.TurnX, 0) << "the first put turned the camera";
    for (size_t i = 0; i < c.Moves.size(); ++i) {
      look.Device.Move(c.Moves[i].Dx, c.Moves[i].Dy);
      if ((i + 1) % size_t(c.Moves[i].PerTick) == 0) look.Tick();
    }
    for (int i = 0; i < 5; ++i) look.Tick();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(look.TurnX, c.Travel);
    EXPECT_EQ(look.TurnY, 0);
    EXPECT_EQ(look.Pointer.ByTravel(), c.ByTravel);
    const size_t line = said.find("cannot be held");
    EXPECT_EQ(line != std::string::npos, c.ByTravel) << said;
    if (line != std::string::npos) {
      EXPECT_EQ(said.find("cannot be held", line + 1), std::string::npos);
    }
    if (!c.ByTravel) {
      EXPECT_EQ(look.Device.Server().x, kCentre.x) << "the pointer is not back at the centre";
      EXPECT_EQ(look.Device.Server().y, kCentre.y);
    }
  }
}

// Let go before the pointer first moved, a desktop's pointer is where the viewer took it to
// be; held again, the turns are the travel.
TEST(TravelPointer, LetGoBeforeAnyMoveTheDesktopsPointerIsWhereTheViewerPutIt) {
  Look look(Kind::Desktop, kCentre);
  look.Tick();
  look.Tick();
  look.Pointer.Hold(false);
  EXPECT_EQ(look.Device.Server().x, kCentre.x);
  EXPECT_EQ(look.Device.Server().y, kCentre.y);
  look.Pointer.Hold(true);
  look.Started = false;
  look.Tick();
  look.Device.Move(25, -7);
  look.Tick();
  look.Tick();
  EXPECT_EQ(look.TurnX, 25);
  EXPECT_EQ(look.TurnY, -7);
  EXPECT_FALSE(look.Pointer.ByTravel());
  EXPECT_EQ(look.Device.Server().x, kCentre.x);
}

INSTANTIATE_TEST_SUITE_P(Pointers, Travel, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TravelCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(TravelPointer, ARemoteDesktopsPointerIsNeverPutBack) {
  Look look(Kind::Remote, PointAPI{100, 100});
  testing::internal::CaptureStderr();
  look.Tick();
  for (int i = 0; i < 20; ++i) {
    look.Device.Move(7, -3);
    look.Tick();
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(look.Device.Puts(), 0);
  EXPECT_EQ(look.TurnX, 20 * 7);
  EXPECT_EQ(look.TurnY, 20 * -3);
}

TEST(TravelPointer, ANestedPointerNearTheEdgeIsPutBackUntilThatNeverHolds) {
  Look look(Kind::Nested, PointAPI{kCentre.x - 312, kCentre.y});
  testing::internal::CaptureStderr();
  look.Tick();
  look.Device.Move(30, 0);
  look.Tick();  // found out: by travel from here on
  const int32_t puts = look.Device.Puts();
  for (int i = 0; i < 65; ++i) {  // into the right-hand eighth of the monitor
    look.Device.Move(12, 0);
    look.Tick();
  }
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(look.Pointer.ByTravel());
  EXPECT_FALSE(look.Pointer.PutsBack());
  EXPECT_EQ(look.Device.Puts() - puts, TravelPointer::kEdgeTries);
  EXPECT_EQ(look.TurnX, 30 + 65 * 12);
}

}  // namespace
