// The Qt backend on a real X server (a private Xvfb with openbox): a picture's Refresh puts
// the selected bitmap into the window's pixels itself (presented at the blank through
// Present, which Xvfb has), an exposure brings back the newest frame rather than Qt's older
// copy, whatever the direct way cannot show goes through Qt, a frame with its cursor capture
// allocates nothing, and the ticks follow Present's completions (a timer without the link,
// the 1 ms timer with FIELDLINES_TICK=1ms).

#include <gtest/gtest.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QInputDialog>
#include <QMainWindow>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>

#include "platform/core/window_core.h"
#include "platform/qt/frame_clock.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/qt/xcb_link.h"
#include "program_table/program_table.h"
#include "testing/counting_allocator.h"
#include "testing/x_session.h"
#include "tests/qt/qt_test_rig.h"
#include "viewer/window_definition.h"

namespace {

// An environment variable set for the toolkits made while it lives (they read it when made).
struct ScopedEnv {
  const char* Name;
  ScopedEnv(const char* name, const char* value) : Name(name) { qputenv(name, value); }
  ~ScopedEnv() { qunsetenv(Name); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
};

constexpr int kPicW = 301;  // odd sizes: no row or column happens to line up
constexpr int kPicH = 203;

// A pattern that differs in every byte from pixel to pixel and from seed to seed.
uint32_t PatternPixel(int x, int y, uint32_t seed) {
  uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ seed * 97u;
  v ^= v >> 13;
  return (v * 0x5bd1e995u) & 0xFFFFFFu;  // red, green, blue; the fourth byte 0
}

void FillPattern(void* bits, int w, int h, uint32_t seed) {
  auto* p = static_cast<uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[size_t(y) * size_t(w) + size_t(x)] = PatternPixel(x, y, seed);
}

// Pixels of shown that differ from the pattern of seed, w x h.
int64_t PatternMismatches(const QImage& shown, int w, int h, uint32_t seed) {
  if (shown.width() != w || shown.height() != h) return int64_t(w) * h;
  int64_t n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += (shown.pixel(x, y) & 0xFFFFFFu) != PatternPixel(x, y, seed);
  return n;
}

// What the screen shows at the widget's place.
QImage OnScreen(QWidget* widget, QSize size) {
  QPoint at = widget->mapToGlobal(QPoint(0, 0));
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, at.x(), at.y(), size.width(), size.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Pixels of the screen that differ from the pattern over w x h device pixels at the widget's
// place in device pixels: its window's place as the X server has it, and its own place in
// the window times the ratio (the window manager's frame need not be a whole layout pixel).
int64_t DeviceMismatches(QWidget* widget, int w, int h, uint32_t seed) {
  std::optional<WindowGeometry> window = GeometryOf(widget->window()->winId());
  if (!window) return int64_t(w) * h;
  const double r = widget->devicePixelRatio();
  const QPoint in_window = widget->mapTo(widget->window(), QPoint(0, 0));
  return PatternMismatches(QGuiApplication::primaryScreen()
                               ->grabWindow(0)
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32)
                               .copy(window->X + DevicePixels(in_window.x(), r),
                                     window->Y + DevicePixels(in_window.y(), r), w, h),
                           w, h, seed);
}

// Pixels of the screen that differ from the pattern over w x h at the widget's place.
int64_t Mismatches(QWidget* widget, int w, int h, uint32_t seed) {
  return PatternMismatches(OnScreen(widget, QSize(w, h)), w, h, seed);
}

// flyview-d's window, shown, with its picture at kPicW x kPicH and a bitmap of that size
// selected, painted with seed 1 through Qt.
struct ShownPicture {
  QtToolkit Toolkit{MakeWindowDefinition(kFlyviewD)};
  LoggingEvents Events;
  QWidget* Pic = nullptr;
  HDC Dc = 0;
  HBITMAP Bitmap = 0;
  HBITMAP Stock = 0;
  void* Bits = nullptr;

  // A bitmap of w x h on a picture of pic_w x pic_h.
  explicit ShownPicture(int w = kPicW, int h = kPicH, int pic_w = kPicW, int pic_h = kPicH) {
    Toolkit.SetWindowEvents(&Events);
    Toolkit.ShowWindow();
    Toolkit.MoveControl(ControlId::Pic, 0, 0, pic_w, pic_h);
    Pic = Toolkit.ControlWidget(ControlId::Pic);
    Dc = Toolkit.PictureDC(ControlId::Pic);
    Bitmap = MakeBitmap(Dc, w, h, &Bits);
    Stock = SelectBitmap(Dc, Bitmap);
    FillPattern(Bits, w, h, 1);
  }
  ~ShownPicture() {
    SelectBitmap(Dc, Stock);
    DeleteBitmap(Bitmap);
  }
  bool Exposed() {
    return WaitUntil([&] {
      QWindow* w = Toolkit.Window()->windowHandle();
      return w != nullptr && w->isExposed();
    });
  }
};

TEST(QtXcbLink, IsMadeOnTheXServer) {
  ShownPicture shown;
  ASSERT_NE(shown.Toolkit.Link(), nullptr)
      << "Qt runs on " << QGuiApplication::platformName().toStdString();
}

TEST(QtXcbPicture, RefreshPutsTheBitmapOnTheScreenPixelForPixel) {
  ShownPicture shown;
  ASSERT_TRUE(shown.Exposed());
  XcbLink* link = shown.Toolkit.Link();
  ASSERT_NE(link, nullptr);
  for (uint32_t seed : {2u, 3u}) {
    FillPattern(shown.Bits, kPicW, kPicH, seed);
    const int64_t puts = link->Puts();
    shown.Toolkit.Refresh(ControlId::Pic);
    EXPECT_EQ(link->Puts(), puts + 1) << "the frame went through Qt's repaint";
    int64_t mismatches = -1;
    EXPECT_TRUE(WaitUntil([&] {
      return (mismatches = Mismatches(shown.Pic, kPicW, kPicH, seed)) == 0;
    })) << mismatches
        << " pixels differ from the bitmap, seed " << seed;
  }
  EXPECT_GE(link->SegmentBytes(), uint64_t(kPicW) * kPicH * 4);
}

// At the process's device pixel ratio (ctest runs this suite again at QT_SCALE_FACTOR=2): the
// link puts a bitmap of the picture's device pixels at the picture's place, pixel for pixel.
TEST(QtXcbScaled, RefreshPutsTheDeviceSizedBitmapPixelForPixel) {
  const double r = QGuiApplication::primaryScreen()->devicePixelRatio();
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
    EXPECT_EQ(r, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
  }
  // Odd sizes, on the screen at a ratio of 2 too.
  const int pic_w = 141, pic_h = 71;
  const int w = DevicePixels(pic_w, r), h = DevicePixels(pic_h, r);
  ShownPicture shown(w, h, pic_w, pic_h);
  ASSERT_TRUE(shown.Exposed());
  XcbLink* link = shown.Toolkit.Link();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(shown.Toolkit.ScaleWidth(ControlId::Pic), float(w));
  FillPattern(shown.Bits, w, h, 4);
  const int64_t puts = link->Puts();
  shown.Toolkit.Refresh(ControlId::Pic);
  EXPECT_EQ(link->Puts(), puts + 1) << "the frame went through Qt's repaint";
  int64_t mismatches = -1;
  EXPECT_TRUE(WaitUntil([&] { return (mismatches = DeviceMismatches(shown.Pic, w, h, 4)) == 0; }))
      << mismatches << " pixels differ from the bitmap at a ratio of " << r;
}

// Qt's backing store still holds the frame it painted itself (seed 1) when the newer frame
// (seed 2) went straight to the window; uncovering the picture must bring back seed 2.
TEST(QtXcbPicture, AnExposureShowsTheNewestFrameAndNotQtsOlderCopy) {
  ShownPicture shown;
  ASSERT_TRUE(shown.Exposed());
  shown.Pic->repaint();  // Qt's own copy: seed 1
  FillPattern(shown.Bits, kPicW, kPicH, 2);
  shown.Toolkit.Refresh(ControlId::Pic);
  ASSERT_TRUE(WaitUntil([&] { return Mismatches(shown.Pic, kPicW, kPicH, 2) == 0; }));

  QWidget cover(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);  // over the picture, no WM
  QPalette palette = cover.palette();
  palette.setColor(QPalette::Window, QColor(0xFF, 0x00, 0xFF));
  cover.setPalette(palette);
  cover.setAutoFillBackground(true);
  cover.setGeometry(QRect(shown.Pic->mapToGlobal(QPoint(20, 30)), QSize(150, 100)));
  cover.show();
  ASSERT_TRUE(WaitUntil([&] {
    return (OnScreen(shown.Pic, QSize(kPicW, kPicH)).pixel(90, 80) & 0xFFFFFFu) == 0xFF00FFu;
  })) << "the cover did not show over the picture";
  cover.hide();
  int64_t mismatches = -1;
  EXPECT_TRUE(WaitUntil([&] { return (mismatches = Mismatches(shown.Pic, kPicW, kPicH, 2)) == 0; }))
      << mismatches << " pixels of the uncovered picture are not the newest frame";
}

// Where the direct way cannot show the picture as Qt would, the frame goes through Qt.
struct FallbackCase {
  const char* Name;
  int BitmapW, BitmapH;  // the selected bitmap's size
  bool SiblingAbove;     // a control stacked above the picture covers part of it
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.Name; }

class QtXcbFallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(QtXcbFallback, GoesThroughQtAndShowsWhatQtWould) {
  const FallbackCase& c = GetParam();
  ShownPicture shown(c.BitmapW, c.BitmapH);
  ASSERT_TRUE(shown.Exposed());
  QWidget sibling(shown.Toolkit.ClientArea());
  if (c.SiblingAbove) {
    QPalette palette = sibling.palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0xFF, 0x00));
    sibling.setPalette(palette);
    sibling.setAutoFillBackground(true);
    sibling.setGeometry(10, 10, 40, 30);
    sibling.show();
  }
  FillPattern(shown.Bits, c.BitmapW, c.BitmapH, 4);
  XcbLink* link = shown.Toolkit.Link();
  ASSERT_NE(link, nullptr);
  const int64_t puts = link->Puts();
  shown.Toolkit.Refresh(ControlId::Pic);
  EXPECT_EQ(link->Puts(), puts);
  auto expected = [&](int x, int y) -> uint32_t {
    if (c.SiblingAbove && x >= 10 && x < 50 && y >= 10 && y < 40) return 0x00FF00u;
    if (x >= c.BitmapW || y >= c.BitmapH) return 0x000000u;  // the picture's background
    return PatternPixel(x, y, 4);
  };
  int64_t mismatches = -1;
  EXPECT_TRUE(WaitUntil([&] {
    QImage s = OnScreen(shown.Pic, QSize(kPicW, kPicH));
    mismatches = 0;
    for (int y = 0; y < kPicH; ++y)
      for (int x = 0; x < kPicW; ++x) mismatches += (s.pixel(x, y) & 0xFFFFFFu) != expected(x, y);
    return mismatches == 0;
  })) << mismatches
      << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Cases, QtXcbFallback,
                         testing::Values(FallbackCase{"NarrowerBitmap", kPicW - 7, kPicH, false},
                                         FallbackCase{"LowerBitmap", kPicW, kPicH - 5, false},
                                         FallbackCase{"SiblingAbove", kPicW, kPicH, true}),
                         [](const testing::TestParamInfo<FallbackCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(QtXcbCursor, IsPutAndReadInScreenPixels) {
  ShownPicture shown;
  for (PointAPI p : {PointAPI{123, 45}, PointAPI{0, 0}, PointAPI{639, 359}}) {
    shown.Toolkit.SetCursorPos(p.x, p.y);
    PointAPI read = shown.Toolkit.GetCursorPos();
    EXPECT_EQ(read.x, p.x);
    EXPECT_EQ(read.y, p.y);
    QPoint qt = QCursor::pos();
    EXPECT_EQ(qt, QPoint(p.x, p.y));
  }
}

// What a tick asks of the toolkit: the cursor read and put back, the frame shown (presented,
// or with the 1 ms switch put straight).
TEST(QtXcbTick, TheCursorCaptureAndTheFrameAllocateNothing) {
  for (const char* tick : {"", "1ms"}) {
    SCOPED_TRACE(*tick != 0 ? "put" : "Present");
    const ScopedEnv pace("FIELDLINES_TICK", tick);
    ShownPicture shown;
    ASSERT_TRUE(shown.Exposed());
    XcbLink* link = shown.Toolkit.Link();
    ASSERT_NE(link, nullptr);
    auto frame = [&](int i) {
      PointAPI p = shown.Toolkit.GetCursorPos();
      shown.Toolkit.SetCursorPos(100 + i % 2, 100);
      static_cast<uint32_t*>(shown.Bits)[0] = uint32_t(p.x);
      shown.Toolkit.Refresh(ControlId::Pic);
    };
    for (int i = 0; i < 10; ++i) frame(i);
    const int64_t puts = link->Puts();
    // Every heap block counts, libxcb's replies among them (malloc), not only operator new's.
    const int64_t before = counting::ThisThreadHeapBlocks();
    ASSERT_GE(before, 0) << "a build whose sanitizer keeps malloc to itself";
    for (int i = 0; i < 200; ++i) frame(i);
    EXPECT_EQ(counting::ThisThreadHeapBlocks() - before, 0);
    EXPECT_EQ(link->Puts(), puts + 200);
  }
}

// Without Present (the link uses none with the 1 ms switch) a tick reads the cursor and puts
// it back before its render; the frame of the tick before is put on the screen only once
// that has been answered, so the server's copy of it runs beside the render.
TEST(QtXcbTick, AFrameAfterACursorCaptureIsShownAtTheNextOrWhenTheLoopWaits) {
  const ScopedEnv millisecond("FIELDLINES_TICK", "1ms");
  ShownPicture shown;
  ASSERT_TRUE(shown.Exposed());
  XcbLink* link = shown.Toolkit.Link();
  ASSERT_NE(link, nullptr);
  FillPattern(shown.Bits, kPicW, kPicH, 5);
  shown.Toolkit.Refresh(ControlId::Pic);  // no cursor read before it: shown at once
  ASSERT_TRUE(WaitUntil([&] { return Mismatches(shown.Pic, kPicW, kPicH, 5) == 0; }));

  shown.Toolkit.SetCursorPos(100, 100);
  FillPattern(shown.Bits, kPicW, kPicH, 6);
  shown.Toolkit.Refresh(ControlId::Pic);
  link->WaitForServer();  // what was sent is on the screen: the held frame is not
  EXPECT_EQ(Mismatches(shown.Pic, kPicW, kPicH, 5), 0) << "the frame was not held";
  shown.Toolkit.SetCursorPos(100, 100);
  EXPECT_TRUE(WaitUntil([&] { return Mismatches(shown.Pic, kPicW, kPicH, 6) == 0; }));

  shown.Toolkit.SetCursorPos(100, 100);
  FillPattern(shown.Bits, kPicW, kPicH, 7);
  shown.Toolkit.Refresh(ControlId::Pic);
  // A loop that waits for events shows what the link holds before it blocks; this one
  // ends then, after the toolkit's own handler of the same signal.
  QEventLoop idle;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   &idle, &QEventLoop::quit);
  idle.exec();
  EXPECT_TRUE(WaitUntil([&] { return Mismatches(shown.Pic, kPicW, kPicH, 7) == 0; }));
}

// Qt's own paint of newer pixels is not overwritten by an older frame: one held (the put
// path) is dropped, one waiting for its blank (Present) is carried out first.
TEST(QtXcbTick, QtsOwnPaintDropsAHeldFrameOrOutlastsAPresentedOne) {
  for (const char* tick : {"1ms", ""}) {
    SCOPED_TRACE(*tick != 0 ? "put" : "Present");
    const ScopedEnv pace("FIELDLINES_TICK", tick);
    ShownPicture shown;
    ASSERT_TRUE(shown.Exposed());
    XcbLink* link = shown.Toolkit.Link();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Paced(), *tick == 0);
    shown.Toolkit.SetCursorPos(100, 100);
    FillPattern(shown.Bits, kPicW, kPicH, 8);
    shown.Toolkit.Refresh(ControlId::Pic);  // held, or waiting for the blank
    FillPattern(shown.Bits, kPicW, kPicH, 9);
    shown.Pic->repaint();  // through Qt: the newer pixels
    ASSERT_TRUE(WaitUntil([&] { return Mismatches(shown.Pic, kPicW, kPicH, 9) == 0; }));
    shown.Toolkit.SetCursorPos(100, 100);  // would show the held frame, had it been kept
    link->WaitForServer();
    EXPECT_EQ(Mismatches(shown.Pic, kPicW, kPicH, 9), 0);
  }
}

TEST(QtXcbPacing, FramesArePresentedAtTheBlankWhereTheServerHasPresent) {
  ShownPicture shown;
  ASSERT_TRUE(shown.Exposed());
  XcbLink* link = shown.Toolkit.Link();
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(link->Paced()) << "Xvfb has Present";
  EXPECT_EQ(shown.Toolkit.Clock()->Mode(), FrameClock::Pace::kDisplay);
  for (uint32_t seed : {30u, 31u}) {
    FillPattern(shown.Bits, kPicW, kPicH, seed);
    const int64_t presented = link->Presented();
    shown.Toolkit.Refresh(ControlId::Pic);
    EXPECT_EQ(link->Presented(), presented + 1);
    EXPECT_TRUE(WaitUntil([&] { return Mismatches(shown.Pic, kPicW, kPicH, seed) == 0; }));
  }
}

// Each tick follows the completion of the request before it: at most one tick (and one tick
// due) per completion, whether the ticks present a frame each or nothing at all, and beyond
// those only the ticks of blanks that a late notification let pass (up to 2 more each).
TEST(QtXcbPacing, TicksFollowPresentsCompletionsAtMostOnePerCompletion) {
  ShownPicture shown;
  ASSERT_TRUE(shown.Exposed());
  XcbLink* link = shown.Toolkit.Link();
  ASSERT_NE(link, nullptr);
  FrameClock& clock = *shown.Toolkit.Clock();
  ASSERT_EQ(clock.Mode(), FrameClock::Pace::kDisplay);
  uint32_t seed = 40;
  for (const bool frames : {false, true}) {
    SCOPED_TRACE(frames ? "a frame each tick" : "no frames");
    shown.Events.OnTick = [&] {
      if (!frames) return;
      FillPattern(shown.Bits, kPicW, kPicH, ++seed);
      shown.Toolkit.Refresh(ControlId::Pic);
    };
    const int64_t due = clock.Due(), completions = link->Completions();
    const int64_t presented = link->Presented(), caught_up = clock.CaughtUp();
    const int32_t ticks = shown.Events.Ticks;
    ASSERT_TRUE(WaitUntil([&] { return shown.Events.Ticks >= ticks + 30; }));
    const int64_t completed = link->Completions() - completions;
    const int64_t extra = clock.CaughtUp() - caught_up;
    EXPECT_LE(extra, 2 * completed);
    EXPECT_LE(shown.Events.Ticks - ticks, completed + 1 + extra);
    EXPECT_LE(clock.Due() - due, completed + 1 + extra);
    if (frames) {
      // A frame is presented once the one before it has been shown; until then the newest
      // waits. A late notification gives up to 3 ticks, so at least one tick's frame in 3 is
      // presented, and on a quick server every one.
      EXPECT_GE(3 * (link->Presented() - presented), shown.Events.Ticks - ticks - 1);
    } else {
      EXPECT_EQ(link->Presented(), presented);
    }
  }
  shown.Events.OnTick = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return Mismatches(shown.Pic, kPicW, kPicH, seed) == 0; }))
      << "the last frame presented is not on the screen";
}

// The completions go on while a modal dialog is open; the core refuses their ticks.
TEST(QtXcbPacing, NoTickWhileAModalDialogIsOpen) {
  ShownPicture shown;
  FrameClock& clock = *shown.Toolkit.Clock();
  ASSERT_EQ(clock.Mode(), FrameClock::Pace::kDisplay);
  AnswerModalAfterTicksDue<QInputDialog>(clock, 20, [](QInputDialog* d) { d->accept(); });
  const int32_t before = shown.Events.Ticks;
  shown.Toolkit.InputBox("prompt", "title", "1");
  EXPECT_EQ(shown.Events.Ticks, before);
  const int32_t after = shown.Events.Ticks;
  EXPECT_TRUE(WaitUntil([&] { return shown.Events.Ticks > after; })) << "ticks did not resume";
}

TEST(QtXcbPacing, WithoutTheLinkTicksComeFromATimerAtTheRefreshRate) {
  const ScopedEnv no_link("FIELDLINES_NO_XCB_LINK", "1");
  ShownPicture shown;
  EXPECT_EQ(shown.Toolkit.Link(), nullptr);
  FrameClock& clock = *shown.Toolkit.Clock();
  EXPECT_EQ(clock.Mode(), FrameClock::Pace::kRefreshTimer);
  const double rate = FrameClock::UsableRate(shown.Toolkit.Window()->screen()->refreshRate());
  EXPECT_EQ(clock.Period(), std::chrono::nanoseconds(std::llrint(1e9 / rate)));
  const int32_t ticks = shown.Events.Ticks;
  EXPECT_TRUE(WaitUntil([&] { return shown.Events.Ticks >= ticks + 10; }));
}

TEST(QtXcbPacing, TheMillisecondSwitchGivesTheOldTimerAndFramesPutStraight) {
  const ScopedEnv millisecond("FIELDLINES_TICK", "1ms");
  ShownPicture shown;
  ASSERT_TRUE(shown.Exposed());
  XcbLink* link = shown.Toolkit.Link();
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->Paced());
  EXPECT_EQ(shown.Toolkit.Clock()->Mode(), FrameClock::Pace::kMillisecond);
  FillPattern(shown.Bits, kPicW, kPicH, 50);
  const int64_t puts = link->Puts();
  shown.Toolkit.Refresh(ControlId::Pic);
  EXPECT_EQ(link->Puts(), puts + 1);
  EXPECT_EQ(link->Presented(), 0);
  EXPECT_TRUE(WaitUntil([&] { return Mismatches(shown.Pic, kPicW, kPicH, 50) == 0; }));
  const int32_t ticks = shown.Events.Ticks;
  EXPECT_TRUE(WaitUntil([&] { return shown.Events.Ticks >= ticks + 10; }));
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) {  // listing needs no display
      testing::InitGoogleTest(&argc, argv);
      return RUN_ALL_TESTS();
    }
  char dir[] = "/tmp/fieldlines-qt-xcb-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  // The backend's frames go through shared memory and Present.
  XSession session({.Width = 640, .Height = 360, .Extensions = {"MIT-SHM", "Present"}}, dir);
  if (!session.Ready()) {
    std::fprintf(stderr, "no X session; see %s\n", dir);
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
