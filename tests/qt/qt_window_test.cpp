// The Qt backend's window: its kinds, the picture painting the selected bitmap, child moves
// and their Resize, pointers, screen measures, the close box and the uncaught-error report.
#include <gtest/gtest.h>
#include <QApplication>
#include <QBitmap>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstring>

#include "base/error.h"
#include "platform/core/bitmaps.h"
#include "platform/core/event_dispatch.h"
#include "platform/core/window_core.h"
#include "platform/qt/qt_toolkit.h"
#include "program_table/program_table.h"
#include "tests/qt/qt_test_rig.h"
#include "viewer/window_definition.h"

namespace {

// Every pixel of a cursor's pixmap is fully transparent, and it is 32 x 32.
bool IsTransparent32(const QCursor& cursor) {
  // A cursor that has no pixmap gives a null image of width 0, so the size check below turns it
  // down. The conversion gives the loop a real alpha channel to read, whatever format the pixmap
  // had.
  QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  if (image.width() != 32 || image.height() != 32) return false;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return false;
  return true;
}

}  // namespace

TEST(QtWindow, StereoWindowIsFramelessBlackCentredAndLoadedBeforeShown) {
  QtToolkit toolkit(MakeWindowDefinition(kStereoview));
  LoggingEvents events;
  // Starts as true so that the check further down also fails if Form_Load is never raised.
  bool visible_at_load = true;
  events.OnLoad = [&] { visible_at_load = toolkit.Window()->isVisible(); };
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();

  QMainWindow* window = toolkit.Window();
  EXPECT_FALSE(visible_at_load);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(window->isMaximized());
  EXPECT_EQ(window->menuWidget(), nullptr);  // the hidden menu has no bar to open it
  // There are 1440 twips to an inch, so at 96 dpi one pixel is 15 twips: 9450 / 15 = 630 and 5280
  // / 15 = 352.
  EXPECT_EQ(toolkit.ClientWidth(), 630);     // 9450 x 5280 twips at 96 dpi
  EXPECT_EQ(toolkit.ClientHeight(), 352);
  EXPECT_EQ(toolkit.ClientArea()->palette().color(QPalette::Window), QColor(0, 0, 0));
  // The available geometry leaves out panels and need not start at 0, so its origin is added to
  // half of the space left over. On an area 800 wide starting at 0, x is (800 - 630) / 2 = 85.
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(window->geometry().x(), screen.x() + (screen.width() - 630) / 2);
  EXPECT_EQ(window->geometry().y(), screen.y() + (screen.height() - 352) / 2);
  // The whole log is compared, so a second Form_Resize while the window is shown would fail here
  // as well.
  EXPECT_EQ(events.Log, (std::vector<std::string>{"Form_Load", "Form_Resize"}));
}

TEST(QtWindow, FlyWindowIsMaximisedForm1WithTheViewMenu) {
  QtToolkit toolkit(MakeWindowDefinition(kFlyviewA));
  LoggingEvents events;
  QSize resized;  // the client area's size at the latest Form_Resize
  // The size is read inside the handler, because what matters is the size the toolkit reports at
  // the moment of the event.
  events.OnResize = [&] { resized = QSize(toolkit.ClientWidth(), toolkit.ClientHeight()); };
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  // A platform may maximise the window some time after the show call, so the state is waited for
  // rather than read once.
  ASSERT_TRUE(WaitUntil([&] { return toolkit.Window()->isMaximized(); }));

  EXPECT_EQ(toolkit.Window()->windowTitle(), "Form1");
  QMenuBar* bar = qobject_cast<QMenuBar*>(toolkit.Window()->menuWidget());
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  QAction* view = bar->actions()[0];
  EXPECT_EQ(view->text(), "View");
  QList<QAction*> commands = view->menu()->actions();
  ASSERT_EQ(commands.size(), 2);
  EXPECT_EQ(commands[0]->text(), "Reset");
  EXPECT_EQ(commands[1]->text(), "Perspective...");
  // Triggered in the reverse of menu order, so the logged ids must come from the commands
  // themselves and not from the order of the clicks. The counts are read with no event loop in
  // between, so the click has to be delivered within trigger().
  commands[1]->trigger();
  commands[0]->trigger();
  EXPECT_EQ(events.Count("Menu_Click 1"), 1);
  EXPECT_EQ(events.Count("Menu_Click 0"), 1);
  // Each size the client area took was reported, the last being the maximised one.
  EXPECT_GE(events.Count("Form_Resize"), 1);
  // The client area can still be settling after the window says it is maximised. Comparing the
  // size seen by the latest event with the widget's present size catches a final resize that went
  // unreported.
  EXPECT_TRUE(WaitUntil([&] { return resized == toolkit.ClientArea()->size(); }))
      << "the latest Form_Resize saw " << resized.width() << "x" << resized.height();
}

TEST(QtWindow, ResizeOfTheClientAreaRaisesFormResizeOncePerSize) {
  QtToolkit toolkit(MakeWindowDefinition(kStereoview));
  LoggingEvents events;
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  // Showing the window has already raised Form_Resize, so the checks count from here.
  int before = events.Count("Form_Resize");
  toolkit.Window()->resize(500, 300);
  ASSERT_TRUE(WaitUntil([&] { return toolkit.ClientWidth() == 500; }));
  EXPECT_EQ(events.Count("Form_Resize"), before + 1);
  toolkit.Window()->resize(500, 300);
  // Gives a wrongly queued event the chance to arrive; without this the unchanged count would
  // prove little.
  QCoreApplication::processEvents();
  EXPECT_EQ(events.Count("Form_Resize"), before + 1);
}

// InputBox runs an event loop inside the button's handler, and the window is resized during that
// loop. Form_Resize must not interrupt the handler, so its entry has to come after the one the
// handler writes last.
TEST(QtWindow, AResizeDuringAModalDialogWaitsUntilTheHandlerHasEnded) {
  QtToolkit toolkit(MakeWindowDefinition(kStereoview));
  LoggingEvents events;
  events.OnButton = [&](ControlId) {
    toolkit.InputBox("prompt", "title", "");
    events.Log.push_back("InputBox returned");
  };
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  // The click below does not return until the dialog is closed, so a timer, served by the dialog's
  // own event loop, has to resize the window and then dismiss the dialog.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    // Works over several timeouts: the first that finds the dialog resizes the window and leaves,
    // and a later one, seeing width 500, goes on to close the dialog. That way the resize has
    // taken effect while the dialog is still open.
    if (toolkit.ClientWidth() != 500) {
      toolkit.Window()->resize(500, 300);
      return;
    }
    // deleteLater waits for the event loop, so poll is still alive for the stop() that follows.
    // Stopping it keeps another timeout from acting on the dialog.
    poll->deleteLater();
    poll->stop();
    static_cast<QDialog*>(dialog)->reject();
  });
  poll->start(5);
  // Drops the entries from loading and showing, so that the comparison below covers just what the
  // click sets off.
  events.Log.clear();
  QTest::mouseClick(toolkit.ControlWidget(ControlId::cmdClose), Qt::LeftButton);
  // The held-back event may come after mouseClick has returned, hence a wait and not a plain
  // check.
  ASSERT_TRUE(WaitUntil([&] { return events.Count("Form_Resize") == 1; }));
  EXPECT_EQ(events.Log,
            (std::vector<std::string>{"Button_Click 15", "InputBox returned", "Form_Resize"}));
}

TEST(QtPicture, PaintsTheSelectedBitmapStraightFromItsMemory) {
  QtToolkit toolkit(MakeWindowDefinition(kFlyviewD));
  LoggingEvents events;
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  // Larger than the 4 x 3 bitmap on purpose, which leaves a strip at the right and the bottom
  // where the background must show.
  toolkit.MoveControl(ControlId::Pic, 0, 0, 6, 5);
  HDC dc = toolkit.PictureDC(ControlId::Pic);
  void* bits = nullptr;
  HBITMAP bitmap = MakeBitmap(dc, 4, 3, &bits);
  ASSERT_NE(bitmap, 0u);
  auto* pixels = static_cast<uint8_t*>(bits);
  const uint8_t first[4] = {0x10, 0x20, 0x30, 0x77};  // blue, green, red, fourth byte
  std::memcpy(pixels, first, 4);                      // (0, 0)
  const uint8_t last[4] = {0xFF, 0x00, 0x80, 0x00};
  // The byte offset is (2 * 4 + 3) * 4 = 44, the last pixel of the 48-byte section. Rows run from
  // the top because MakeBitmap passes a negative height. Stored as FF 00 80, it must read back as
  // red 0x80, green 0, blue 0xFF.
  std::memcpy(pixels + (2 * 4 + 3) * 4, last, 4);  // (3, 2)
  // The bitmap selected until now is returned; it is kept so that it can be put back before the
  // new one is deleted.
  HBITMAP stock = SelectBitmap(dc, bitmap);
  toolkit.Refresh(ControlId::Pic);

  QWidget* pic = toolkit.ControlWidget(ControlId::Pic);
  QImage shown = pic->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(6, 5));
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(0x30, 0x20, 0x10));
  EXPECT_EQ(shown.pixelColor(3, 2), QColor(0x80, 0x00, 0xFF));
  // The test never writes this pixel, so black here relies on the section's memory starting out as
  // zeros.
  EXPECT_EQ(shown.pixelColor(1, 1), QColor(0, 0, 0));
  EXPECT_EQ(shown.pixelColor(5, 4), QColor(0, 0, 0));  // outside the image: background

  // The picture reads the bitmap's memory itself: a change shows after the next repaint.
  pixels[4 * 1 + 2] = 0xC0;  // red of (1, 0)
  toolkit.Refresh(ControlId::Pic);
  EXPECT_EQ(pic->grab().toImage().pixelColor(1, 0), QColor(0xC0, 0, 0));

  // With the bitmap taken out again the picture shows its own, black, image.
  EXPECT_EQ(SelectBitmap(dc, stock), bitmap);
  toolkit.Refresh(ControlId::Pic);
  EXPECT_EQ(pic->grab().toImage().pixelColor(0, 0), QColor(0, 0, 0));
  // Deleted after it has been selected out and the picture repainted without it. The pointer
  // pixels leads into the section's memory, so it must not be used from here on.
  EXPECT_TRUE(DeleteBitmap(bitmap));
}

// Where the window's buffer keeps alpha (Qt's Wayland platform), the picture is copied into it
// with the fourth byte made 255, blue, green and red as they are, at the widget's place, and
// only within the part painted.
TEST(QtPicture, OnABufferWithAlphaIsOpaqueWithItsColoursAtItsPlaceWithinThePaintedPart) {
  QtToolkit toolkit(MakeWindowDefinition(kFlyviewD));
  LoggingEvents events;
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  toolkit.MoveControl(ControlId::Pic, 0, 0, 6, 5);
  HDC dc = toolkit.PictureDC(ControlId::Pic);
  void* bits = nullptr;
  HBITMAP bitmap = MakeBitmap(dc, 4, 3, &bits);
  ASSERT_NE(bitmap, 0u);
  auto* pixels = static_cast<uint8_t*>(bits);
  // The index i runs from 0 to 11, so the highest red is 0xF0 + 11 = 0xFB: no channel wraps round,
  // and no two pixels are alike. A copy that is off by a row or a column therefore shows up.
  for (int i = 0; i < 4 * 3; ++i) {  // blue, green, red from the pixel's index; fourth byte 0
    pixels[i * 4 + 0] = uint8_t(0x10 + i);
    pixels[i * 4 + 1] = uint8_t(0x80 + i);
    pixels[i * 4 + 2] = uint8_t(0xF0 + i);
    pixels[i * 4 + 3] = 0;
  }
  HBITMAP stock = SelectBitmap(dc, bitmap);
  QWidget* pic = toolkit.ControlWidget(ControlId::Pic);

  struct Case {
    QPoint At;      // where the painted part's top left lands in the buffer
    QRect Painted;  // the part of the widget painted
  };
  // The cases are the whole widget at the origin, the whole widget moved to (3, 2), and a 2 x 2
  // part that starts at (1, 0) in the widget and lands at (1, 1). The second ends at column 9 and
  // row 7, inside the 10 x 8 buffer, so a border remains to be checked.
  for (const Case& c :
       {Case{{0, 0}, {0, 0, 6, 5}}, Case{{3, 2}, {0, 0, 6, 5}}, Case{{1, 1}, {1, 0, 2, 2}}}) {
    QImage buffer(10, 8, QImage::Format_ARGB32_Premultiplied);
    // Its alpha of 0x44 sets it apart from anything painted, which must have alpha 0xFF. A pixel
    // written outside the painted part is thus noticed.
    const QRgb untouched = qRgba(0x11, 0x22, 0x33, 0x44);
    buffer.fill(untouched);
    pic->render(&buffer, c.At, QRegion(c.Painted));
    for (int y = 0; y < buffer.height(); ++y)
      for (int x = 0; x < buffer.width(); ++x) {
        // Undoes the placement made by render, which puts the part's top left at c.At. In the
        // third case buffer pixel (1, 1) maps back to widget pixel (1, 0), whose index is 1, so
        // red 0xF1, green 0x81 and blue 0x11 are expected.
        const QPoint p = QPoint(x, y) - c.At + c.Painted.topLeft();  // the widget's pixel
        QRgb expected = untouched;
        if (c.Painted.contains(p)) {
          const int i = p.y() * 4 + p.x();
          expected = p.x() < 4 && p.y() < 3 ? qRgba(0xF0 + i, 0x80 + i, 0x10 + i, 0xFF)
                                            : qRgba(0, 0, 0, 0xFF);  // the background
        }
        EXPECT_EQ(buffer.pixel(x, y), expected)
            << "at " << x << "," << y << " with the painted part at " << c.At.x() << ","
            << c.At.y();
      }
  }
  EXPECT_EQ(SelectBitmap(dc, stock), bitmap);
  EXPECT_TRUE(DeleteBitmap(bitmap));
}

// One control of one program and whether a change of its size must raise Control_Resize. Program
// holds just an address, so the variant has to outlive the test run.
struct MoveCase {
  const ProgramVariant* Program;
  ControlId Id;
  bool RaisesResize;
};

class QtMoveControl : public testing::TestWithParam<MoveCase> {};

TEST_P(QtMoveControl, ASizeChangeRaisesTheChildsResizeBeforeTheMoveReturns) {
  const MoveCase& c = GetParam();
  QtToolkit toolkit(MakeWindowDefinition(*c.Program));
  LoggingEvents events;
  // No control has this width, so the comparison below fails if the handler did not run.
  float width_seen = -1;
  // Asking for the width from within the event shows that the new size is already in force when
  // the child's Resize runs.
  events.OnControlResize = [&](ControlId id) { width_seen = toolkit.ScaleWidth(id); };
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  const std::string resize = "Control_Resize " + LoggingEvents::Id(c.Id);
  int before = events.Count(resize);

  toolkit.MoveControl(c.Id, 3, 4, 101, 57);
  // Read straight after the call with no event loop in between, so an event merely queued by
  // MoveControl would be missed and fail the test.
  EXPECT_EQ(events.Count(resize), before + (c.RaisesResize ? 1 : 0));
  if (c.RaisesResize) {
    EXPECT_EQ(width_seen, 101.0f);
  }
  EXPECT_EQ(toolkit.ControlLeft(c.Id), 3);
  EXPECT_EQ(toolkit.ControlTop(c.Id), 4);
  EXPECT_EQ(toolkit.ControlWidth(c.Id), 101);
  EXPECT_EQ(toolkit.ControlHeight(c.Id), 57);
  // The values above are the toolkit's own answers; this compares them with where Qt really has
  // the widget.
  EXPECT_EQ(toolkit.ControlWidget(c.Id)->geometry(), QRect(3, 4, 101, 57));

  toolkit.MoveControl(c.Id, 9, 9, 101, 57);  // a move that keeps the size
  EXPECT_EQ(events.Count(resize), before + (c.RaisesResize ? 1 : 0));
}

// The Pic and DisplayPic controls report a new size to the program, while picCustomBar and the
// button are moved and sized in silence.
INSTANTIATE_TEST_SUITE_P(Children, QtMoveControl,
                         testing::Values(MoveCase{&kFlyviewA, ControlId::Pic, true},
                                         MoveCase{&kStereoview, ControlId::Pic, true},
                                         MoveCase{&kStereoview, ControlId::DisplayPic, true},
                                         MoveCase{&kFlyviewA, ControlId::picCustomBar, false},
                                         MoveCase{&kStereoview, ControlId::cmdClose, false}));

// Three calls are nested here: the click handler calls MoveControl, which raises Control_Resize,
// which raises the error. The error must pass through MoveControl and the click handler up to the
// toolkit, which reports it one time and ends the program.
TEST(QtMoveControl, AnErrorInTheNestedResizeUnwindsTheOuterHandlerAndIsReportedOnce) {
  QtToolkit toolkit(MakeWindowDefinition(kStereoview));
  LoggingEvents events;
  bool after_move = false;
  events.OnButton = [&](ControlId) {
    toolkit.MoveControl(ControlId::DisplayPic, 0, 0, 10, 10);
    // Reached only if MoveControl returns normally, so the flag tells whether the rest of the
    // outer handler was skipped.
    after_move = true;
  };
  events.OnControlResize = [](ControlId) { RaiseError(1111, "DIBCreate32", "nested"); };
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  QString text;
  // Has to be arranged before the click, because the report is modal and would otherwise block
  // inside mouseClick with nobody to answer it.
  AnswerMessageBox(&text);
  QTest::mouseClick(toolkit.ControlWidget(ControlId::cmdClose), Qt::LeftButton);

  EXPECT_FALSE(after_move);
  EXPECT_EQ(text, "Run-time error 1111:\n\nnested");
  EXPECT_TRUE(toolkit.Ended());
  // The program has already ended by now, so Exec must hand back the stored status rather than
  // wait for events.
  EXPECT_EQ(toolkit.Exec(), kUncaughtErrorExitStatus);
  EXPECT_EQ(events.Terminations, 1);
}

TEST(QtProgramEnd, AnUncaughtErrorIsShownAndEndsTheProgramWithNonZeroStatus) {
  QtToolkit toolkit(MakeWindowDefinition(kFlyviewF));
  LoggingEvents events;
  events.OnTick = [] { RaiseError(1111, "DIBSelect", "DIB is empty."); };
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  QString text;
  AnswerMessageBox(&text);

  EXPECT_EQ(toolkit.Exec(), kUncaughtErrorExitStatus);
  EXPECT_EQ(text, "Run-time error 1111:\n\nDIB is empty.");
  EXPECT_EQ(events.Ticks, 1);  // nothing runs after the error
  EXPECT_EQ(events.Terminations, 1);
  EXPECT_EQ(events.Log.back(), "Terminate");
  EXPECT_FALSE(toolkit.Window()->isVisible());
  // Events that arrive now reach nobody.
  toolkit.Window()->close();
  // The program had ended before this close, so it must neither unload the window nor add a second
  // Terminate.
  EXPECT_EQ(events.Count("Form_Unload"), 0);
  EXPECT_EQ(events.Terminations, 1);
}

TEST(QtProgramEnd, TheCloseBoxUnloadsAndEndsTheProgram) {
  QtToolkit toolkit(MakeWindowDefinition(kFlyviewB));
  LoggingEvents events;
  // Form_Unload must still find the program running; the end comes after the handler.
  events.OnUnload = [&] { EXPECT_FALSE(toolkit.Ended()); };
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  // Queued so that the close happens inside the event loop Exec starts, as it does when a user
  // closes the window.
  QTimer::singleShot(0, [&] { toolkit.Window()->close(); });
  EXPECT_EQ(toolkit.Exec(), 0);
  EXPECT_EQ(events.Count("Form_Unload"), 1);
  EXPECT_EQ(events.Terminations, 1);
  EXPECT_EQ(events.Log.back(), "Terminate");
}

// The button unloads the window from within its own click handler. Form_Unload is raised at once,
// inside UnloadWindow, but Terminate must wait until the handler has finished.
TEST(QtProgramEnd, StereoCloseButtonUnloadsAndTheProgramEndsAfterTheClick) {
  QtToolkit toolkit(MakeWindowDefinition(kStereoview));
  LoggingEvents events;
  events.OnButton = [&](ControlId id) {
    if (id == ControlId::cmdClose) toolkit.UnloadWindow();
    events.Log.push_back("after UnloadWindow");
  };
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  auto* close = qobject_cast<QPushButton*>(toolkit.ControlWidget(ControlId::cmdClose));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), "Close");
  EXPECT_EQ(close->palette().color(QPalette::Button), QColor(0x80, 0x80, 0xFF));
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_EQ(toolkit.Exec(), 0);
  // Loading and showing have left earlier entries in the log, so just the last four are compared.
  // The entry written after UnloadWindow has to stand between Form_Unload and Terminate.
  std::vector<std::string> tail(events.Log.end() - 4, events.Log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Button_Click 15", "Form_Unload", "after UnloadWindow",
                                            "Terminate"}));
}

TEST(QtPointer, PicturePointer99IsATransparent32x32Icon) {
  QtToolkit toolkit(MakeWindowDefinition(kFlyviewC));
  LoggingEvents events;
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  QWidget* pic = toolkit.ControlWidget(ControlId::Pic);
  EXPECT_TRUE(IsTransparent32(pic->cursor()));  // the stored pointer
  toolkit.SetPicturePointer(ControlId::Pic, kDefaultPointer);
  // A widget without this attribute takes its parent's cursor. The default pointer must therefore
  // remove the picture's own cursor, and the arrow checked next is an inherited one.
  EXPECT_FALSE(pic->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(pic->cursor().shape(), Qt::ArrowCursor);
  toolkit.SetPicturePointer(ControlId::Pic, kCustomPointer);
  EXPECT_TRUE(IsTransparent32(pic->cursor()));
}

TEST(QtPointer, ScreenPointerCoversTheWholeApplicationAndIsRestoredOnce) {
  {
    QtToolkit toolkit(MakeWindowDefinition(kStereoview));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    toolkit.SetScreenPointer(kCustomPointer);
    // Qt keeps override cursors on a stack. Setting the same pointer twice must not push two, or
    // the single return to the default below would leave one behind.
    toolkit.SetScreenPointer(kCustomPointer);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(IsTransparent32(*QGuiApplication::overrideCursor()));
    toolkit.SetScreenPointer(kDefaultPointer);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    toolkit.SetScreenPointer(kDefaultPointer);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Left in force on purpose, so that the toolkit's destructor has an override cursor to take
    // back.
    toolkit.SetScreenPointer(kCustomPointer);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the end gives it back
}

TEST(QtScreen, MeasuresCursorAndUnitsAtTheLogicalResolution) {
  QtToolkit toolkit(MakeWindowDefinition(kFlyviewE));
  QScreen* screen = QGuiApplication::primaryScreen();
  EXPECT_EQ(toolkit.ScreenWidthPixels(), double(screen->geometry().width()));
  EXPECT_EQ(toolkit.ScreenHeightPixels(), double(screen->geometry().height()));
  double dpi = screen->logicalDotsPerInchX();
  EXPECT_EQ(toolkit.CentimetresToPixelsX(100.0f), float(100.0 / 2.54 * dpi));
  // The fixed numbers hold at 96 dpi alone: 100 / 2.54 * 96 = 3779.5275..., 5865 / 15 = 391 and
  // -15 / 15 = -1. At other resolutions the formula above is the check.
  if (dpi == 96) {
    EXPECT_EQ(toolkit.CentimetresToPixelsX(100.0f), float(3779.52755905511811));
    EXPECT_EQ(toolkit.TwipsToPixels(5865), 391);
    EXPECT_EQ(toolkit.TwipsToPixels(-15), -1);
  }
  toolkit.SetCursorPos(123, 45);
  PointAPI p = toolkit.GetCursorPos();
  EXPECT_EQ(p.x, 123);
  EXPECT_EQ(p.y, 45);
}

TEST(QtMouse, PictureReportsPressMoveAndReleaseWithButtonsAndPosition) {
  QtToolkit toolkit(MakeWindowDefinition(kFlyviewA));
  LoggingEvents events;
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  QWidget* pic = toolkit.ControlWidget(ControlId::Pic);
  events.Log.clear();
  QTest::mousePress(pic, Qt::RightButton, {}, QPoint(10, 20));
  QTest::mouseMove(pic, QPoint(15, 22));
  QTest::mouseRelease(pic, Qt::RightButton, {}, QPoint(15, 22));
  // The entries read button, x, y. The right button is reported as 2, and the move carries it too
  // because it is still held down.
  std::vector<std::string> expected{"Pic_MouseDown 2 10 20", "Pic_MouseMove 2 15 22",
                                    "Pic_MouseUp 2 15 22"};
  EXPECT_EQ(events.Log, expected);
}

TEST(QtMouse, TheDisplayControlsPictureReportsNoMouseEvents) {
  QtToolkit toolkit(MakeWindowDefinition(kStereoview));
  LoggingEvents events;
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  toolkit.MoveControl(ControlId::DisplayPic, 0, 0, 50, 50);
  // Cleared after the move, since giving the picture its size raises a Control_Resize that would
  // spoil the check for an empty log. The 50 x 50 size puts the point (10, 20) inside the picture.
  events.Log.clear();
  QWidget* pic = toolkit.ControlWidget(ControlId::DisplayPic);
  QTest::mousePress(pic, Qt::LeftButton, {}, QPoint(10, 20));
  QTest::mouseRelease(pic, Qt::LeftButton, {}, QPoint(10, 20));
  EXPECT_TRUE(events.Log.empty());
}

// At the device pixel ratio the process runs at (QT_SCALE_FACTOR when set; ctest runs this
// suite again at 2 and at 1.5): a picture measures its device pixels, paints the selected
// image one of its pixels to one device pixel, and reports the mouse at device pixels.
TEST(QtScaledPicture, MeasuresPaintsAndReportsTheMouseInDevicePixels) {
  QtToolkit toolkit(MakeWindowDefinition(kFlyviewA));
  LoggingEvents events;
  toolkit.SetWindowEvents(&events);
  toolkit.ShowWindow();
  const double r = toolkit.DevicePixelRatio();
  EXPECT_EQ(r, toolkit.Window()->devicePixelRatio());
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
    EXPECT_EQ(r, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
  }
  toolkit.MoveControl(ControlId::Pic, 0, 0, 7, 5);
  // The bitmap needs the picture's size in device pixels, for example 14 x 10 at a ratio of 2.
  const int32_t w = DevicePixels(7, r), h = DevicePixels(5, r);
  EXPECT_EQ(toolkit.ScaleWidth(ControlId::Pic), float(w));
  EXPECT_EQ(toolkit.ScaleHeight(ControlId::Pic), float(h));
  // Unlike the picture, this control keeps measuring in layout pixels at any ratio.
  EXPECT_EQ(toolkit.ScaleWidth(ControlId::picCustomBar),
            float(toolkit.ControlWidth(ControlId::picCustomBar)));

  // A checkerboard of the image's size: drawn enlarged, neighbours would be alike.
  HDC dc = toolkit.PictureDC(ControlId::Pic);
  void* bits = nullptr;
  HBITMAP bitmap = MakeBitmap(dc, w, h, &bits);
  ASSERT_NE(bitmap, 0u);
  auto* pixels = static_cast<uint32_t*>(bits);
  // Even squares also carry their column number, so they differ along a row. A plain checkerboard
  // would look the same after a shift by two pixels; this one does not.
  auto colour = [](int x, int y) { return (x + y) % 2 != 0 ? 0xFFFFFFu : 0x102030u + uint32_t(x); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[y * w + x] = colour(x, y);
  HBITMAP stock = SelectBitmap(dc, bitmap);
  toolkit.Refresh(ControlId::Pic);
  QWidget* pic = toolkit.ControlWidget(ControlId::Pic);
  const QImage shown = pic->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(shown.pixel(x, y) & 0xFFFFFF, colour(x, y)) << x << ", " << y;

  events.Log.clear();
  QTest::mousePress(pic, Qt::LeftButton, {}, QPoint(4, 2));
  QTest::mouseRelease(pic, Qt::LeftButton, {}, QPoint(4, 2));
  // The press is sent in layout pixels and must be logged in device pixels: (4, 2) becomes 6 3 at
  // a ratio of 1.5 and 8 4 at 2.
  const std::string at = std::to_string(int(4 * r)) + " " + std::to_string(int(2 * r));
  EXPECT_EQ(events.Log, (std::vector<std::string>{"Pic_MouseDown 1 " + at, "Pic_MouseUp 1 " + at}));
  EXPECT_EQ(SelectBitmap(dc, stock), bitmap);
  EXPECT_TRUE(DeleteBitmap(bitmap));
}

TEST(QtCaptions, ALabelShowsItsCaptionAndFitsItsText) {
  QtToolkit toolkit(MakeWindowDefinition(kStereoview));
  auto* label = qobject_cast<QLabel*>(toolkit.ControlWidget(ControlId::lblEyes));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Eye distance");
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0xFF));
  // Taken while the short caption is shown, so that the growth with the longer one can be
  // measured.
  int before = toolkit.ControlWidth(ControlId::lblEyes);
  toolkit.SetCaption(ControlId::lblEyes, "Distance between eyes: 0.01");
  EXPECT_EQ(toolkit.Caption(ControlId::lblEyes), "Distance between eyes: 0.01");
  EXPECT_EQ(label->text(), "Distance between eyes: 0.01");
  EXPECT_GT(toolkit.ControlWidth(ControlId::lblEyes), before);
  // The toolkit's record of the width and the widget's real width are checked separately against
  // the size Qt wants for the text, so neither can lag behind the new caption.
  EXPECT_EQ(toolkit.ControlWidth(ControlId::lblEyes), label->sizeHint().width());
  EXPECT_EQ(label->width(), label->sizeHint().width());
}
