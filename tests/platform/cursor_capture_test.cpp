// The window core's hold on the pointer, through the scripted toolkit: travel is never lost,
// and the pointer is the user's while the program is not active or is minimised.
#include <gtest/gtest.h>

#include "platform/testing/scripted_toolkit.h"

namespace {

WindowDefinition PlainWindow() {
  WindowDefinition window;
  window.Caption = "Form1";
  return window;
}

struct Capture {
  ScriptedToolkit Toolkit{PlainWindow()};
  PointAPI& Cursor() { return Toolkit.State().Cursor; }
  // What a tick does with the pointer: read it, put it back at the centre.
  PointAPI Tick() {
    const PointAPI read = Toolkit.GetCursorPos();
    Toolkit.SetCursorPos(960, 540);
    return read;
  }
};

}  // namespace

TEST(CursorCapture, APutRightAfterAReadMovesByTheDifferenceSoLaterTravelIsKept) {
  Capture c;
  c.Toolkit.SetCursorPos(960, 540);  // nothing read before: put there outright
  EXPECT_EQ(c.Cursor().x, 960);
  c.Cursor() = {963, 538};
  const PointAPI read = c.Toolkit.GetCursorPos();
  EXPECT_EQ(read.x, 963);
  EXPECT_EQ(read.y, 538);
  c.Cursor() = {970, 530};  // the user goes on moving before the put
  c.Toolkit.SetCursorPos(960, 540);
  EXPECT_EQ(c.Cursor().x, 967);  // the travel after the read stays to be read next
  EXPECT_EQ(c.Cursor().y, 532);
  const PointAPI next = c.Tick();
  EXPECT_EQ(next.x, 967);
  EXPECT_EQ(next.y, 532);
  EXPECT_EQ(c.Cursor().x, 960);
  EXPECT_EQ(c.Cursor().y, 540);
}

TEST(CursorCapture, ThePointerIsLeftAloneWhileInactiveOrMinimisedAndPutBackOutrightAfter) {
  struct Case {
    const char* Name;
    void (*Leave)(ScriptedToolkit&);
    void (*Return)(ScriptedToolkit&);
  };
  const Case cases[] = {
      {"focus", [](ScriptedToolkit& t) { t.SetFocus(false); },
       [](ScriptedToolkit& t) { t.SetFocus(true); }},
      {"minimised", [](ScriptedToolkit& t) { t.SetMinimised(true); },
       [](ScriptedToolkit& t) { t.SetMinimised(false); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    Capture c;
    c.Toolkit.SetCursorPos(960, 540);
    c.Tick();
    k.Leave(c.Toolkit);
    c.Cursor() = {100, 900};  // the user works elsewhere
    for (int i = 0; i < 3; ++i) {
      const PointAPI read = c.Tick();
      EXPECT_EQ(read.x, 960);  // no travel: the last put
      EXPECT_EQ(read.y, 540);
      EXPECT_EQ(c.Cursor().x, 100);  // and the pointer stays where the user has it
      EXPECT_EQ(c.Cursor().y, 900);
    }
    k.Return(c.Toolkit);
    c.Cursor() = {300, 200};
    const PointAPI first = c.Tick();  // turns by nothing and centres outright
    EXPECT_EQ(first.x, 960);
    EXPECT_EQ(first.y, 540);
    EXPECT_EQ(c.Cursor().x, 960);
    EXPECT_EQ(c.Cursor().y, 540);
    c.Cursor() = {961, 540};
    EXPECT_EQ(c.Tick().x, 961);  // and then reads travel again
  }
}
