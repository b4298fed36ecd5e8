// The display session that the viewers' toolkit and the explorer's window each hold, on the
// platform the test program runs on: Qt's offscreen platform (qt_toolkit_test) or a private
// Xvfb (qt_xcb_test). A viewer's window and an explorer-like window (a picture of an image
// of its own in a main window, as fieldview's pane is) get their links, pointer, presenters
// and clocks side by side, tick and show frames at the same time, and are taken down, the
// widgets before the session or after it; the sanitizer build of these programs finds what
// a teardown leaves behind or touches after it went.

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "platform/core/frame_presenter.h"
#include "platform/core/pointer_device.h"
#include "platform/qt/display_session.h"
#include "platform/qt/frame_clock.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/qt/qt_widgets.h"
#include "program_table/program_table.h"
#include "raster/image.h"
#include "tests/qt/qt_test_rig.h"
#include "viewer/window_definition.h"

// The test program names the suite after its platform: DisplaySessionOffscreen,
// DisplaySessionXvfb.
#ifndef DISPLAY_SESSION_SUITE
#define DISPLAY_SESSION_SUITE DisplaySession
#endif

namespace {

// The links and the pace the session has on this platform: the X link paced by Present on
// Xvfb (unless the environment turns the link off), nothing but Qt offscreen.
void ExpectChoices(const DisplaySession& session) {
  EXPECT_EQ(session.Wayland(), nullptr);
  ASSERT_NE(session.Clock(), nullptr);
  const bool x_link = QGuiApplication::platformName() == QLatin1String("xcb") &&
                      !qEnvironmentVariableIsSet("FIELDLINES_NO_XCB_LINK");
  EXPECT_EQ(session.Link() != nullptr, x_link);
  EXPECT_EQ(session.Clock()->Mode(),
            x_link ? FrameClock::Pace::kDisplay : FrameClock::Pace::kRefreshTimer);
}

// An explorer-like window: its picture shows an image of the window's own, and each tick
// shows it anew through the session's presenter.
struct ExplorerWindow {
  std::unique_ptr<QMainWindow> Window = std::make_unique<QMainWindow>();
  ImageBuffer Surface = MakeImageBuffer(120, 90);
  PictureWidget* Picture = nullptr;
  DisplaySession Session{"display-session-test", [this] { return Picture; },
                         [this] { return Window->screen(); }};
  FramePresenter* Presenter = nullptr;
  int64_t Ticks = 0;

  ExplorerWindow() {
    Picture = new PictureWidget(
        Window.get(), [this] { return Surface.View(); }, Qt::black);
    Window->setCentralWidget(Picture);
    Window->resize(160, 120);
    Presenter = &Session.Present(*Picture);
    Window->winId();
    Session.MakeClock(*Window, [this] {
      ++Ticks;
      for (RGBQUAD& pixel : Surface.pixels) ++pixel.rgbBlue;
      Presenter->Show(Picture->Frame());
      Session.UpdateHint();
    });
    Session.Clock()->Start();
    Window->show();
  }
};

// flyview-d's window, shown, with a bitmap of its picture's size selected.
struct ViewerWindow {
  QtToolkit Toolkit{MakeWindowDefinition(kFlyviewD)};
  LoggingEvents Events;
  HDC Dc = 0;
  HBITMAP Bitmap = 0;
  HBITMAP Stock = 0;
  void* Bits = nullptr;

  ViewerWindow() {
    Toolkit.SetWindowEvents(&Events);
    Toolkit.ShowWindow();
    Toolkit.MoveControl(ControlId::Pic, 0, 0, 100, 80);
    Dc = Toolkit.PictureDC(ControlId::Pic);
    Bitmap = MakeBitmap(Dc, 100, 80, &Bits);
    Stock = SelectBitmap(Dc, Bitmap);
    Events.OnTick = [this] { Toolkit.Refresh(ControlId::Pic); };
  }
  ~ViewerWindow() {
    SelectBitmap(Dc, Stock);
    DeleteBitmap(Bitmap);
  }
};

// Runs an event loop that waits for events, as the program's does, until the condition holds
// or limit_ms have passed; false then. With two windows the focus goes from one to the other,
// and a window that then holds or lets go of the pointer may have its link read a completion
// while it answers that: the session's hook takes it in when the event loop is about to wait,
// which tests/common's WaitUntil never is (it only processes what is there).
bool WaitBlocking(const std::function<bool()>& condition, int limit_ms = 10000) {
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  bool held = condition();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    held = condition();
    if (held || clock.elapsed() > limit_ms) loop.quit();
  });
  poll.start(5);
  if (!held) loop.exec();
  return held;
}

// Reads the pointer of the session as mouse-look does.
void ReadPointer(DisplaySession& session) {
  PointerDevice& pointer = session.Pointer();
  pointer.SetMonitor(DeviceRect{0, 0, 640, 360});
  (void)pointer.Read();
}

TEST(DISPLAY_SESSION_SUITE, AViewerAndAnExplorerWindowTickSideBySideAndGoInTurn) {
  auto viewer = std::make_unique<ViewerWindow>();
  auto explorer = std::make_unique<ExplorerWindow>();
  ExpectChoices(viewer->Toolkit.Session());
  ExpectChoices(explorer->Session);
  EXPECT_EQ(viewer->Toolkit.Clock(), viewer->Toolkit.Session().Clock());
  EXPECT_EQ(viewer->Toolkit.Link(), viewer->Toolkit.Session().Link());
  ReadPointer(viewer->Toolkit.Session());
  ReadPointer(explorer->Session);

  const int32_t viewer_ticks = viewer->Events.Ticks;
  EXPECT_TRUE(WaitBlocking([&] {
    return viewer->Events.Ticks >= viewer_ticks + 5 && explorer->Ticks >= 5;
  })) << "viewer "
      << viewer->Events.Ticks - viewer_ticks << ", explorer " << explorer->Ticks;

  // The explorer's session closes before its widgets go, as fieldview's window does: the
  // picture lives on with no presenter (a resize would tell a presenter that went).
  explorer->Session.Close();
  EXPECT_EQ(explorer->Session.Link(), nullptr);
  EXPECT_EQ(explorer->Session.Clock(), nullptr);
  explorer->Session.UpdateHint();
  explorer->Picture->resize(150, 100);
  explorer->Picture->move(1, 1);
  explorer->Picture->repaint();
  explorer.reset();

  // The viewer's window goes on ticking on its own session.
  const int32_t later = viewer->Events.Ticks;
  EXPECT_TRUE(WaitBlocking([&] { return viewer->Events.Ticks >= later + 5; }));
  viewer.reset();
}

TEST(DISPLAY_SESSION_SUITE, TheWidgetsMayGoBeforeTheSession) {
  ExplorerWindow explorer;
  ExpectChoices(explorer.Session);
  EXPECT_TRUE(WaitBlocking([&] { return explorer.Ticks >= 3; }));
  explorer.Session.Clock()->Stop();
  explorer.Window.reset();  // the picture with it
  explorer.Picture = nullptr;
  explorer.Session.Close();
  EXPECT_EQ(explorer.Session.Clock(), nullptr);
  explorer.Session.Close();  // nothing is left to take down
}

TEST(DISPLAY_SESSION_SUITE, EachPictureOfAWindowHasAPresenterOfItsOwn) {
  ExplorerWindow explorer;
  auto* second = new PictureWidget(
      explorer.Window.get(), [&explorer] { return explorer.Surface.View(); }, Qt::black);
  second->setGeometry(0, 0, 40, 30);
  FramePresenter& presenter = explorer.Session.Present(*second);
  EXPECT_NE(&presenter, explorer.Presenter);
  presenter.Show(second->Frame());
  EXPECT_TRUE(WaitBlocking([&] { return explorer.Ticks >= 3; }));
}

}  // namespace
