#include "platform/qt/qt_toolkit.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QEventLoop>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "base/message_box.h"
#include "platform/core/event_dispatch.h"
#include "platform/core/frame_presenter.h"
#include "platform/core/pointer_device.h"
#include "platform/core/window_core.h"
#include "platform/qt/display_session.h"
#include "platform/qt/frame_clock.h"
#include "platform/qt/qt_widgets.h"

namespace {

constexpr double kTwipsPerInch = 1440;
constexpr std::chrono::milliseconds kRepaintAfterResize{300};

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string ToStdString(const QString& text) { return text.toUtf8().toStdString(); }

void SetBackground(QWidget* widget, uint32_t colour) {
  if (colour == kSystemColour || colour == kTransparentColour) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor::fromRgb(colour));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// The pointer 99 of a picture: 32 x 32 pixels, every one transparent.
QCursor TransparentCursor() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  return QCursor(pixmap, 0, 0);
}

}  // namespace

// One child of the window: the core's record and its widget (a picture's with the presenter
// of its frames, which the display session keeps).
struct QtControl : CoreControl {
  QWidget* Widget = nullptr;
  FramePresenter* Presenter = nullptr;
};

// The widgets, and the effects that the window core asks for. Every rule of what the viewer
// sees is the core's (platform/core/window_core.h); this side only turns Qt's events into
// the core's reports and the core's calls into widgets.
struct QtToolkit::State : QObject, WindowBackend {
  State(QtToolkit& owner, const WindowDefinition& definition)
      : Owner(owner), Core(owner, *this, definition, CoreState),
        Session(
            QGuiApplication::applicationName().toStdString(),
            [this] {
              return Core.HasControl(ControlId::Pic) ? Control(ControlId::Pic).Widget : Client;
            },
            [this] { return Screen(); }) {}

  QtToolkit& Owner;
  std::map<ControlId, QtControl> Controls;  // outlives the core, which holds their records
  WindowState CoreState;
  WindowCore Core;
  // The links, the pointer, the pictures' presenters and the clock (display_session.h).
  DisplaySession Session;
  double Dpi = 96;  // logical dots per inch of the primary screen
  std::unique_ptr<FormWindow> Window;
  ClientAreaWidget* Client = nullptr;
  QEventLoop* Loop = nullptr;
  bool ScreenPointerSet = false;
  bool Closed = false;  // the session is closed: the window is going
  int32_t Beeps = 0;
  // Qt's Wayland platform may show a window of a new size from a buffer that lost what an
  // opaque child painted before (the picture, which Qt does not paint again for its parent):
  // until then every tick paints the whole window anew.
  std::chrono::steady_clock::time_point RepaintUntil{};

  QtControl& Control(ControlId id) { return static_cast<QtControl&>(Core.Control(id)); }
  // The monitor that shows the window, and its place on the desktop, in device pixels.
  QScreen* Screen() const {
    QScreen* screen = Window ? Window->screen() : nullptr;
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
  }
  QRect DeviceScreen() const;
  bool OnWayland() const { return Session.Wayland() != nullptr; }

  // Qt's events.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void OnClientResized();
  void UpdateCapture();  // the Wayland compositor holds the pointer while the viewer flies
  void AfterTick();      // what a tick shows besides the picture

  // The core's effects.
  void PlaceControl(CoreControl& c) override;
  void ShowScrollValue(CoreControl& c) override;
  void ShowCaption(CoreControl& c) override;
  void RunTimer(bool running) override;
  void ShowNativeWindow(bool maximised) override;
  void ClientResizeLater() override;
  void Finished(int32_t exit_status) override;
  PointAPI ReadPointer() override;
  void WarpPointerTo(int32_t x, int32_t y) override;
  void WarpPointerBy(int32_t dx, int32_t dy) override;
  double DevicePixelRatio() override { return Window ? Window->devicePixelRatio() : 1.0; }

  void Build();
  QWidget* MakeWidget(QtControl& c, QWidget* parent);
  void FitLabel(QtControl& c);
};

// Key state and Form_KeyDown come from the key events of the window itself (its QWindow
// sees each key once, before any control); the focus leaving the window releases them all.
bool QtToolkit::State::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      const int32_t vk = VirtualKeyOf(key->key());
      if (vk < 0 || vk >= kKeyCount) break;
      if (event->type() == QEvent::KeyRelease) {
        if (!key->isAutoRepeat()) Core.KeyReleased(vk);
        break;
      }
      Core.SetFocused(true);  // a key reaches only the window that has the focus
      Core.KeyPressed(vk, key->isAutoRepeat());
      break;
    }
    case QEvent::FocusIn: Core.SetFocused(true); break;
    case QEvent::FocusOut: Core.SetFocused(false); break;
    default: return false;
  }
  UpdateCapture();
  return false;
}

// Qt reports a new size of the client area; the first Form_Resize comes from ShowWindow.
void QtToolkit::State::OnClientResized() {
  if (OnWayland()) RepaintUntil = std::chrono::steady_clock::now() + kRepaintAfterResize;
  Core.ClientResized(Client->width(), Client->height());
}

void QtToolkit::State::AfterTick() {
  if (!OnWayland()) return;
  Session.UpdateHint();
  if (std::chrono::steady_clock::now() < RepaintUntil) {
    Window->update();
    for (QWidget* child : Window->findChildren<QWidget*>()) child->update();
    Session.Clock()->FrameShown();
  }
}

// While the timer runs and the window is active and not minimised, as the core captures.
void QtToolkit::State::UpdateCapture() {
  if (Closed) return;
  const WindowState& s = CoreState;
  Session.Pointer().Hold(s.Shown && !s.Ended && s.TimerEnabled && s.Focused && !s.Minimised);
  Session.UpdateHint();  // the flight may have ended, and no tick comes then
}

// The core's effects.

void QtToolkit::State::PlaceControl(CoreControl& c) {
  static_cast<QtControl&>(c).Widget->setGeometry(c.Left, c.Top, c.Width < 0 ? 0 : c.Width,
                                                 c.Height < 0 ? 0 : c.Height);
}

// The bar's own notification of this position then finds it recorded and reports nothing.
void QtToolkit::State::ShowScrollValue(CoreControl& c) {
  static_cast<QScrollBar*>(static_cast<QtControl&>(c).Widget)->setValue(c.Value);
}

void QtToolkit::State::ShowCaption(CoreControl& c) {
  auto& control = static_cast<QtControl&>(c);
  if (auto* label = qobject_cast<QLabel*>(control.Widget)) {
    label->setText(ToQString(c.Caption));
    FitLabel(control);
  } else if (auto* button = qobject_cast<QPushButton*>(control.Widget)) {
    button->setText(ToQString(c.Caption));
  }
}

void QtToolkit::State::RunTimer(bool running) {
  UpdateCapture();
  FrameClock* clock = Session.Clock();
  if (clock == nullptr) return;
  if (running) {
    clock->Start();
  } else {
    clock->Stop();
  }
}

void QtToolkit::State::ShowNativeWindow(bool maximised) {
  if (maximised) {
    Window->showMaximized();
  } else {
    Window->show();
  }
  UpdateCapture();
}

void QtToolkit::State::ClientResizeLater() {
  QTimer::singleShot(0, this, [this] { OnClientResized(); });
}

// The window and the screen pointer go, and the event loop ends.
void QtToolkit::State::Finished(int32_t exit_status) {
  if (ScreenPointerSet) {
    QGuiApplication::restoreOverrideCursor();
    ScreenPointerSet = false;
  }
  if (Window) Window->hide();
  if (Loop != nullptr) Loop->exit(exit_status);
}

// Qt keeps a screen's top left in the desktop's device pixels and scales only its size.
QRect QtToolkit::State::DeviceScreen() const {
  QScreen* screen = Screen();
  const QRect g = screen->geometry();
  const qreal r = screen->devicePixelRatio();
  return QRect(g.topLeft(), QSize(int(std::lrint(g.width() * r)), int(std::lrint(g.height() * r))));
}

PointAPI QtToolkit::State::ReadPointer() {
  const QRect screen = DeviceScreen();
  PointerDevice& pointer = Session.Pointer();
  pointer.SetMonitor(DeviceRect{screen.x(), screen.y(), screen.width(), screen.height()});
  return pointer.Read();
}

void QtToolkit::State::WarpPointerTo(int32_t x, int32_t y) {
  const QRect screen = DeviceScreen();
  PointerDevice& pointer = Session.Pointer();
  pointer.SetMonitor(DeviceRect{screen.x(), screen.y(), screen.width(), screen.height()});
  pointer.PutAt(x, y);
}

void QtToolkit::State::WarpPointerBy(int32_t dx, int32_t dy) {
  const QRect screen = DeviceScreen();
  PointerDevice& pointer = Session.Pointer();
  pointer.SetMonitor(DeviceRect{screen.x(), screen.y(), screen.width(), screen.height()});
  pointer.PutBy(dx, dy);
}

QWidget* QtToolkit::State::MakeWidget(QtControl& c, QWidget* parent) {
  const ControlDefinition& d = c.Definition;
  const ControlId id = d.Id;
  switch (d.Kind) {
    case ControlKind::Picture: {
      QColor back = d.BackColour == kSystemColour ? parent->palette().color(QPalette::Window)
                                                  : QColor::fromRgb(d.BackColour);
      const HDC dc = c.Dc;
      auto* picture = new PictureWidget(
          parent, [dc] { return BitmapMemory(CurrentBitmap(dc)); }, back);
      // The first picture is the viewer's: the lock's hint goes over it, on Wayland.
      c.Presenter = &Session.Present(*picture);
      if (id == ControlId::Pic) {
        picture->SetMouseHandlers({
            [this](int32_t b, float x, float y) { Core.MouseDown(b, x, y); },
            [this](int32_t b, float x, float y) { Core.MouseMove(b, x, y); },
            [this](int32_t b, float x, float y) { Core.MouseUp(b, x, y); },
        });
      }
      if (d.InvisiblePointer) picture->setCursor(TransparentCursor());
      return picture;
    }
    case ControlKind::DisplayControl:
    case ControlKind::Panel:
    case ControlKind::GroupBox: {
      auto* box = new QWidget(parent);
      SetBackground(box, d.BackColour);
      return box;
    }
    case ControlKind::ScrollBar: {
      auto* bar = new QScrollBar(Qt::Horizontal, parent);
      bar->setRange(kScrollMin, kScrollMax);
      bar->setSingleStep(1);
      bar->setPageStep(1);
      bar->setFocusPolicy(Qt::NoFocus);
      bar->setValue(kScrollMin);
      // A position the user reached: Scroll while the thumb is held, Change otherwise.
      QObject::connect(bar, &QScrollBar::valueChanged, this, [this, id, bar](int value) {
        Core.ScrollReached(id, value, bar->isSliderDown());
      });
      return bar;
    }
    case ControlKind::Label: {
      auto* label = new QLabel(ToQString(d.Caption), parent);
      if (d.ForeColour != kSystemColour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(d.ForeColour));
        label->setPalette(palette);
      }
      SetBackground(label, d.BackColour);
      return label;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(ToQString(d.Caption), parent);
      button->setFocusPolicy(Qt::NoFocus);
      if (d.BackColour != kSystemColour) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, QColor::fromRgb(d.BackColour));
        button->setPalette(palette);
      }
      QObject::connect(button, &QPushButton::clicked, this, [this, id] { Core.ButtonClicked(id); });
      return button;
    }
  }
  return nullptr;
}

// A label of no stored width fits its text.
void QtToolkit::State::FitLabel(QtControl& c) {
  if (c.Definition.Kind != ControlKind::Label || c.Definition.Width != 0) return;
  c.Widget->adjustSize();
  c.Width = c.Widget->width();
  c.Height = c.Widget->height();
}

void QtToolkit::State::Build() {
  const WindowDefinition& definition = Core.Definition();
  Window = std::make_unique<FormWindow>();
  Window->CloseRequested = [this] { Core.CloseRequested(); };
  if (!definition.TitleBar) Window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  Window->setWindowTitle(ToQString(definition.Caption));
  // The stored design is laid out for the classic 8-point dialog font: labels of the panel
  // fit their group boxes only at that size.
  QFont font = Window->font();
  font.setPointSize(8);
  Window->setFont(font);

  Client = new ClientAreaWidget(Window.get());
  Client->Resized = [this] { OnClientResized(); };
  SetBackground(Client, definition.BackColour);
  Window->setCentralWidget(Client);

  if (definition.MenuVisible) {
    QMenu* view = Window->menuBar()->addMenu(QStringLiteral("View"));
    QObject::connect(view->addAction(QStringLiteral("Reset")), &QAction::triggered, this,
                     [this] { Core.MenuClicked(MenuId::mnuResetView); });
    QObject::connect(view->addAction(QStringLiteral("Perspective...")), &QAction::triggered, this,
                     [this] { Core.MenuClicked(MenuId::mnuViewPerspective); });
  }

  for (const ControlDefinition& d : definition.Controls) {
    QtControl c;
    c.Definition = d;
    c.Caption = d.Caption;
    c.Left = Owner.TwipsToPixels(d.Left);
    c.Top = Owner.TwipsToPixels(d.Top);
    c.Width = Owner.TwipsToPixels(d.Width);
    c.Height = Owner.TwipsToPixels(d.Height);
    QWidget* parent = d.Parent ? Control(*d.Parent).Widget : Client;
    QtControl& made = Controls.emplace(d.Id, std::move(c)).first->second;
    Core.AddControl(made);
    made.Widget = MakeWidget(made, parent);
    made.Widget->setGeometry(made.Left, made.Top, made.Width, made.Height);
    FitLabel(made);
  }

  // The client area at its stored size, centred on the monitor that will show it.
  QScreen* screen = Screen();
  QSize client(Owner.TwipsToPixels(definition.ClientWidth),
               Owner.TwipsToPixels(definition.ClientHeight));
  int menu = definition.MenuVisible ? Window->menuBar()->sizeHint().height() : 0;
  Window->resize(client.width(), client.height() + menu);
  // A window with no title bar has no frame to size it by. A Wayland compositor sizes the
  // windows itself (a tiling one fills the output with each): there it is told that this
  // size is fixed (minimum equal to maximum), and a tiling one then floats it.
  if (OnWayland() && !definition.TitleBar && !definition.Maximised)
    Window->setFixedSize(client.width(), client.height() + menu);
  QRect available = screen->availableGeometry();
  Window->move(available.x() + (available.width() - client.width()) / 2,
               available.y() + (available.height() - client.height() - menu) / 2);

  Window->winId();  // the native window exists from now on, so its key events can be watched
  Window->windowHandle()->installEventFilter(this);
  QObject::connect(Window->windowHandle(), &QWindow::screenChanged, this,
                   [this] { ++CoreState.ScreenChanges; });
  QObject::connect(Window->windowHandle(), &QWindow::windowStateChanged, this,
                   [this](Qt::WindowState state) {
                     Core.SetMinimised((state & Qt::WindowMinimized) != 0);
                     UpdateCapture();
                   });
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                   [this](Qt::ApplicationState state) {
                     Core.SetFocused(state == Qt::ApplicationActive);
                     UpdateCapture();
                   });

  Session
      .MakeClock(*Window,
                 [this] {
                   Core.Tick();
                   AfterTick();
                 })
      .Start();
}

QtToolkit::QtToolkit(const WindowDefinition& definition)
    : s_(std::make_unique<State>(*this, definition)) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) s_->Dpi = screen->logicalDotsPerInchX();
  s_->Build();
  SetMessageBoxHost(this);
}

QtToolkit::~QtToolkit() {
  if (&CurrentMessageBoxHost() == this) SetMessageBoxHost(nullptr);
  if (s_->ScreenPointerSet) QGuiApplication::restoreOverrideCursor();
  s_->Closed = true;
  s_->Session.Close();
  for (auto& [id, c] : s_->Controls) c.Presenter = nullptr;
  s_->Window.reset();  // the widgets go before the core deletes the pictures' contexts
}

int QtToolkit::Exec() {
  if (!s_->CoreState.Ended) {
    QEventLoop loop;
    s_->Loop = &loop;
    loop.exec();
    s_->Loop = nullptr;
  }
  s_->Core.Finish();
  return s_->CoreState.ExitStatus < 0 ? 0 : s_->CoreState.ExitStatus;
}

// Window.

int32_t QtToolkit::ClientWidth() { return s_->Client->width(); }
int32_t QtToolkit::ClientHeight() { return s_->Client->height(); }

double QtToolkit::DevicePixelRatio() { return s_->DevicePixelRatio(); }

void QtToolkit::Refresh(ControlId id) {
  QtControl& c = s_->Control(id);
  if (c.Definition.Kind == ControlKind::Picture) {
    c.Presenter->Show(static_cast<PictureWidget*>(c.Widget)->Frame());
  } else {
    c.Widget->repaint();
  }
}

void QtToolkit::SetPicturePointer(ControlId id, int32_t pointer) {
  QtControl& c = s_->Control(id);
  if (pointer == kCustomPointer && c.Definition.InvisiblePointer) {
    c.Widget->setCursor(TransparentCursor());
  } else {
    c.Widget->unsetCursor();
  }
}

float QtToolkit::CentimetresToPixelsX(float centimetres) {
  return float(double(centimetres) / 2.54 * s_->Dpi);
}

// Screen, cursor and keyboard.

double QtToolkit::ScreenWidthPixels() { return s_->DeviceScreen().width(); }
double QtToolkit::ScreenHeightPixels() { return s_->DeviceScreen().height(); }

void QtToolkit::SetScreenPointer(int32_t pointer) {
  if (pointer == kCustomPointer) {
    // The screen's custom pointer has no icon of its own: nothing is drawn.
    if (!s_->ScreenPointerSet) QGuiApplication::setOverrideCursor(TransparentCursor());
    s_->ScreenPointerSet = true;
  } else if (s_->ScreenPointerSet) {
    QGuiApplication::restoreOverrideCursor();
    s_->ScreenPointerSet = false;
  }
}

// Dialogs.

std::string QtToolkit::InputBox(std::string_view prompt, std::string_view title,
                                std::string_view default_text) {
  QInputDialog dialog(s_->Window.get());
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(ToQString(title));
  dialog.setLabelText(ToQString(prompt));
  dialog.setTextValue(ToQString(default_text));
  int answer;
  {
    WindowCore::Modal modal(s_->Core);
    answer = dialog.exec();
  }
  if (answer != QDialog::Accepted) return "";
  return ToStdString(dialog.textValue());
}

void QtToolkit::ShowMessageBox(std::string_view text, std::string_view title) {
  QMessageBox box(QMessageBox::NoIcon, ToQString(title), ToQString(text), QMessageBox::Ok,
                  s_->Window && s_->Window->isVisible() ? s_->Window.get() : nullptr);
  WindowCore::Modal modal(s_->Core);
  box.exec();
}

void QtToolkit::Beep() {
  ++s_->Beeps;
  QApplication::beep();
}

WindowCore& QtToolkit::Core() { return s_->Core; }

// For tests and the program's start.

QMainWindow* QtToolkit::Window() { return s_->Window.get(); }
QWidget* QtToolkit::ClientArea() { return s_->Client; }
QWidget* QtToolkit::ControlWidget(ControlId id) { return s_->Control(id).Widget; }
FrameClock* QtToolkit::Clock() { return s_->Session.Clock(); }
XcbLink* QtToolkit::Link() { return s_->Session.Link(); }
DisplaySession& QtToolkit::Session() { return s_->Session; }
bool QtToolkit::Ended() const { return s_->CoreState.Ended; }
int32_t QtToolkit::ExitStatus() const { return s_->CoreState.ExitStatus; }
int32_t QtToolkit::Beeps() const { return s_->Beeps; }

int32_t QtToolkit::TwipsToPixels(int32_t twips) const {
  return int32_t(std::lrint(double(twips) * s_->Dpi / kTwipsPerInch));
}
