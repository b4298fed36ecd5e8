// What the user is told about the pointer lock: what the compositor lacks for good, and, while
// flying, a hint and one line when a lock is not granted within the grace.
#include "platform/wayland/lock_notice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Line = LockNotice::Line;

// One row of the table. Facts are, in brace order, whether there is a seat, the pointer
// constraints and the relative pointer manager.
struct MissingCase {
  LockFacts Facts;
  std::vector<std::string> Named;  // what the sentence names
  std::vector<std::string> NotNamed;
};

TEST(LockNotice, MissingNamesWhatTheCompositorLacks) {
  // A missing seat hides the rest: with all three facts false the sentence still names wl_seat
  // alone. The fragment "zwp_" stands for both protocols, since both names begin with it.
  const std::vector<MissingCase> cases = {
      {{false, true, true}, {"wl_seat"}, {"zwp_"}},  // a seat, not the protocols
      {{false, false, false}, {"wl_seat"}, {"zwp_"}},
      {{true, false, false},
       {"zwp_pointer_constraints_v1", "zwp_relative_pointer_manager_v1"},
       {"wl_seat"}},
      {{true, true, false}, {"zwp_relative_pointer_manager_v1"}, {"zwp_pointer_constraints_v1"}},
      {{true, false, true}, {"zwp_pointer_constraints_v1"}, {"zwp_relative_pointer_manager_v1"}},
  };
  for (const MissingCase& c : cases) {
    const std::string text = Missing(c.Facts);
    for (const std::string& name : c.Named) EXPECT_NE(text.find(name), std::string::npos) << text;
    for (const std::string& name : c.NotNamed)
      EXPECT_EQ(text.find(name), std::string::npos) << text;
  }
  // Nothing lacking gives an empty text rather than a sentence.
  EXPECT_EQ(Missing({true, true, true}), "");
}

// Update takes whether the viewer flies, whether the lock is granted, whether the seat has a
// pointer, and the time. The time is passed in, so these tests need no sleep.
TEST(LockNotice, ALockNotGrantedWithinTheGraceShowsTheHintAndSaysSoOnce) {
  LockNotice n;
  const Clock::time_point t0{};
  EXPECT_EQ(n.Update(true, false, true, t0), Line::kNone);
  // The bound is inclusive: 1 ms short of kGrace is still silent, and exactly kGrace brings the
  // line and the hint.
  EXPECT_EQ(n.Update(true, false, true, t0 + LockNotice::kGrace - milliseconds(1)), Line::kNone);
  EXPECT_FALSE(n.HintShown()) << "the hint within the grace";
  EXPECT_EQ(n.Update(true, false, true, t0 + LockNotice::kGrace), Line::kNotGranted);
  EXPECT_TRUE(n.HintShown());
  // The line is the result of a single call, while the hint is a state that lasts until something
  // ends it.
  EXPECT_EQ(n.Update(true, false, true, t0 + milliseconds(5000)), Line::kNone);
  EXPECT_TRUE(n.HintShown());
  // Granted: the hint goes at once.
  EXPECT_EQ(n.Update(true, true, true, t0 + milliseconds(5001)), Line::kNone);
  EXPECT_FALSE(n.HintShown());
  // Lost again later: a new grace, the hint again, no second line.
  const Clock::time_point t1 = t0 + milliseconds(9000);
  // This first update without the lock starts the new grace. Counted from t0 it would be long
  // over, and the hint would show at once.
  EXPECT_EQ(n.Update(true, false, true, t1), Line::kNone);
  EXPECT_FALSE(n.HintShown());
  EXPECT_EQ(n.Update(true, false, true, t1 + LockNotice::kGrace), Line::kNone);
  EXPECT_TRUE(n.HintShown());
}

TEST(LockNotice, NoHintWhileNotFlyingAndTheGraceStartsAnewEachFlight) {
  LockNotice n;
  const Clock::time_point t0{};
  n.Update(true, false, true, t0);
  EXPECT_EQ(n.Update(false, false, true, t0 + milliseconds(400)), Line::kNone);  // paused
  EXPECT_FALSE(n.HintShown());
  EXPECT_EQ(n.Update(true, false, true, t0 + milliseconds(600)), Line::kNone);
  EXPECT_FALSE(n.HintShown()) << "the grace counts from the new flight";
  // The first flight ended before its grace did, so the one line is still unsaid and comes now.
  EXPECT_EQ(n.Update(true, false, true, t0 + milliseconds(600) + LockNotice::kGrace),
            Line::kNotGranted);
  EXPECT_TRUE(n.HintShown());
  n.Update(false, false, true, t0 + milliseconds(2000));
  EXPECT_FALSE(n.HintShown()) << "the hint stayed after the flight ended";
}

TEST(LockNotice, ASeatWithoutAPointerSaysSoOnceAndShowsNoHint) {
  LockNotice n;
  const Clock::time_point t0{};
  n.Update(true, false, false, t0);
  EXPECT_EQ(n.Update(true, false, false, t0 + LockNotice::kGrace), Line::kNoPointer);
  EXPECT_FALSE(n.HintShown()) << "a click cannot give a seat a pointer";
  EXPECT_EQ(n.Update(true, false, false, t0 + milliseconds(3000)), Line::kNone);
  // The seat gains a pointer: the line is no longer true, and another says so; the lock,
  // still not granted after its grace, brings the hint.
  EXPECT_EQ(n.Update(true, false, true, t0 + milliseconds(3001)), Line::kPointerCame);
  EXPECT_EQ(n.Update(true, false, true, t0 + milliseconds(3002)), Line::kNone);
  EXPECT_EQ(n.Update(true, false, true, t0 + milliseconds(3001) + LockNotice::kGrace),
            Line::kNotGranted);
  EXPECT_TRUE(n.HintShown());
  // The pointer goes again: the first line comes again, once.
  EXPECT_EQ(n.Update(true, false, false, t0 + milliseconds(5000)), Line::kNoPointer);
  EXPECT_FALSE(n.HintShown());
  EXPECT_EQ(n.Update(true, false, false, t0 + milliseconds(9000)), Line::kNone);
}

TEST(LockNotice, APointerThatComesWhileNotFlyingIsSaidToo) {
  LockNotice n;
  const Clock::time_point t0{};
  n.Update(true, false, false, t0);
  EXPECT_EQ(n.Update(true, false, false, t0 + LockNotice::kGrace), Line::kNoPointer);
  EXPECT_EQ(n.Update(false, false, true, t0 + milliseconds(2000)), Line::kPointerCame);
  EXPECT_EQ(n.Update(false, false, true, t0 + milliseconds(2001)), Line::kNone);
}

TEST(LockNotice, TheLinesNameTheProgramAndEndTheirLine) {
  for (Line line : {Line::kNotGranted, Line::kNoPointer, Line::kPointerCame}) {
    const std::string text = LineText(line, "flyview-a");
    EXPECT_EQ(text.rfind("flyview-a: ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  }
  EXPECT_EQ(LineText(Line::kNone, "flyview-a"), "");
  EXPECT_FALSE(HintText().empty());
}

}  // namespace
