// The explorer window's keys and pointer: the movement keys held, Esc, the chords of Ctrl and
// Shift with a command key, and when the pointer is held for mouse-look.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include "fieldview/main_window.h"
#include "fieldview/picture_pane.h"
#include "flight/flight.h"

namespace {

// The bit of a movement key in the held mask, or 0.
uint32_t MoveBit(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Up: return MoveBit(MoveKey::Forward);
    case Qt::Key_Down: return MoveBit(MoveKey::Back);
    case Qt::Key_Left: return MoveBit(MoveKey::Left);
    case Qt::Key_Right: return MoveBit(MoveKey::Right);
    case Qt::Key_Control: return MoveBit(MoveKey::Down);
    case Qt::Key_Shift: return MoveBit(MoveKey::Up);
    default: return 0;
  }
}

const uint32_t kModifierBits = MoveBit(Qt::Key_Control) | MoveBit(Qt::Key_Shift);

}  // namespace

// The pointer is held while flying with the window active; the picture then shows no cursor.
void MainWindow::UpdateCapture() {
  if (pane_ == nullptr || !pointer_) return;  // the window is going
  QWindow* handle = windowHandle();
  active_ = handle != nullptr && handle->isActive() && isVisible() && !isMinimized() &&
            QGuiApplication::applicationState() == Qt::ApplicationActive;
  if (!active_) explorer_.ReleaseKeys();
  const bool hold = active_ && explorer_.Mode() == CameraMode::Fly && dialogs_open_ == 0;
  pointer_->Hold(hold);
  UpdateHint();  // the flight may have ended, and no tick comes then
  if (hold)
    pane_->Picture().setCursor(Qt::BlankCursor);
  else
    pane_->Picture().unsetCursor();
}

MainWindow::DialogPause::DialogPause(MainWindow& window) : window_(window) {
  ++window_.dialogs_open_;
  window_.explorer_.ReleaseKeys();
  window_.UpdateCapture();
}

MainWindow::DialogPause::~DialogPause() {
  --window_.dialogs_open_;
  window_.UpdateCapture();
}

// A command's keys held with Ctrl or Shift are a chord, not a flight: what those moved since
// they went down is undone (and the rows recorded meanwhile), and they move nothing more
// until released.
void MainWindow::EndChord() {
  if (explorer_.EndChord() && recorder_.Recording()) recorder_.KeepRows(chord_rows_);
}

bool MainWindow::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->isAutoRepeat()) break;
      const bool press = event->type() == QEvent::KeyPress;
      if (press && key->key() == Qt::Key_Escape) {
        // Esc leaves the flight; the picture takes the keys back from the panel.
        if (explorer_.Mode() == CameraMode::Fly) RunView(Command::Leave);
        pane_->Picture().setFocus();
        break;
      }
      const uint32_t bit = MoveBit(key->key());
      if (bit == 0) break;
      if (!press) {
        explorer_.KeyUp(bit);
        break;
      }
      // Arrows typed into a spin box edit its value.
      if ((bit & kModifierBits) == 0 &&
          qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget()) != nullptr)
        break;
      if (explorer_.KeyDown(bit)) chord_rows_ = recorder_.Rows();
      break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: UpdateCapture(); break;
    default: break;
  }
  return false;
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
    UpdateCapture();
  QMainWindow::changeEvent(event);
}
