// The explorer window's keys and pointer: the movement keys held, Esc, the chords of Ctrl and
// Shift with a command key, and when the pointer is held for mouse-look.

#include "fieldview/main_window.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include "fieldview/picture_pane.h"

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
  if (!active_) held_ = 0;
  const bool hold = active_ && !flight_.paused && dialogs_open_ == 0;
  pointer_->Hold(hold);
  UpdateHint();  // the flight may have ended, and no tick comes then
  if (hold)
    pane_->Picture().setCursor(Qt::BlankCursor);
  else
    pane_->Picture().unsetCursor();
}

MainWindow::DialogPause::DialogPause(MainWindow& window) : window_(window) {
  ++window_.dialogs_open_;
  window_.held_ = 0;
  window_.UpdateCapture();
}

MainWindow::DialogPause::~DialogPause() {
  --window_.dialogs_open_;
  window_.UpdateCapture();
}

void MainWindow::TogglePause() {
  flight_.paused = !flight_.paused;
  // Back in flight the keys fly again, whatever control of the panel had them.
  if (!flight_.paused && pane_ != nullptr) pane_->Picture().setFocus();
  UpdateCapture();
}

// A command's keys held with Ctrl or Shift are a chord, not a flight: what those moved since
// they went down is undone, and they move nothing more until released.
void MainWindow::EndChord() {
  if (chord_open_ && (held_ & kModifierBits) != 0) {
    flight_.camera = chord_camera_;
    chord_held_ = held_ & kModifierBits;
    if (recorder_.Recording()) recorder_.KeepRows(chord_rows_);
  }
  chord_open_ = false;
}

bool MainWindow::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->isAutoRepeat()) break;
      const bool press = event->type() == QEvent::KeyPress;
      if (press && key->key() == Qt::Key_Escape) {
        TogglePause();
        break;
      }
      const uint32_t bit = MoveBit(key->key());
      if (bit == 0) break;
      if (!press) {
        held_ &= ~bit;
        chord_held_ &= held_;
        if ((held_ & kModifierBits) == 0) chord_open_ = false;
        break;
      }
      // Arrows typed into a spin box edit its value.
      if ((bit & kModifierBits) == 0 &&
          qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget()) != nullptr)
        break;
      if ((bit & kModifierBits) != 0 && held_ == 0) {
        chord_open_ = true;
        chord_camera_ = flight_.camera;
        chord_rows_ = recorder_.Rows();
      } else if ((bit & kModifierBits) == 0) {
        chord_open_ = false;
      }
      held_ |= bit;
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
