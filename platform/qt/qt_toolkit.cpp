#include "platform/qt/qt_toolkit.h"

#include <QAbstractEventDispatcher>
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
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "platform/core/event_dispatch.h"
#include "platform/core/message_box.h"
#include "platform/qt/qt_widgets.h"
#include "platform/qt/xcb_link.h"

namespace {

constexpr int32_t kScrollMin = 0;
constexpr int32_t kScrollMax = 32767;
constexpr double kTwipsPerInch = 1440;
constexpr int32_t kKeyCount = 256;

bool RaisesResize(ControlKind kind) {
  return kind == ControlKind::Picture || kind == ControlKind::DisplayControl;
}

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

// One child of the window. Geometry in pixels, as the viewer set it.
struct QtControl {
  ControlDefinition Definition;
  QWidget* Widget = nullptr;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  HDC Dc = 0;          // pictures
  int32_t Value = 0;   // scroll bars: the position the viewer sees
  std::string Caption;
};

struct QtToolkit::State : QObject {
  explicit State(QtToolkit& owner) : Owner(owner), Dispatch(owner) {}

  QtToolkit& Owner;
  WindowDefinition Definition;
  double Dpi = 96;  // logical dots per inch of the primary screen
  std::unique_ptr<XcbLink> Link;  // frames and the cursor straight through X, where it works
  std::unique_ptr<FormWindow> Window;
  ClientAreaWidget* Client = nullptr;
  std::map<ControlId, QtControl> Controls;
  QTimer Timer;
  bool TimerOn = true;

  WindowEvents* Events = nullptr;
  EventDispatcher Dispatch;
  int32_t Depth = 0;  // events running
  int32_t Modal = 0;  // dialogs and message boxes open
  bool Loaded = false;
  bool Shown = false;
  QSize LastFormSize{-1, -1};
  bool ResizePending = false;  // the client area changed size while an event ran
  bool Ended = false;
  int32_t ExitStatus = -1;
  bool Terminated = false;
  QEventLoop* Loop = nullptr;

  std::array<bool, kKeyCount> KeysDown{};
  std::array<bool, kKeyCount> KeysToggled{};
  bool ScreenPointerSet = false;
  int32_t Beeps = 0;

  QtControl& Control(ControlId id) {
    auto it = Controls.find(id);
    if (it == Controls.end()) throw std::logic_error("the window has no such control");
    return it->second;
  }

  bool Stopped() const { return Ended || Events == nullptr; }
  bool Busy() const { return Depth > 0 || Modal > 0; }

  // Runs one event through the dispatcher. The program's end follows once the outermost
  // event is done.
  template <typename Handler>
  bool Deliver(Handler&& handler) {
    if (Stopped()) return false;
    ++Depth;
    bool finished = Dispatch.Run(std::forward<Handler>(handler));
    --Depth;
    if (Depth == 0 && Ended) Finish();
    if (Depth == 0 && ResizePending && !Ended) {
      // The window's Resize waits for the event that was running when the size changed.
      ResizePending = false;
      QTimer::singleShot(0, this, [this] { OnClientResized(); });
    }
    return finished;
  }

  // The program has ended: Terminate once, the window and the screen pointer go.
  void Finish() {
    if (Terminated) return;
    Terminated = true;
    Timer.stop();
    if (ScreenPointerSet) {
      QGuiApplication::restoreOverrideCursor();
      ScreenPointerSet = false;
    }
    if (Events != nullptr) {
      try {
        Events->Terminate();
      } catch (const std::exception& e) {  // Terminate raises nothing; keep Qt's loop clear
        std::fprintf(stderr, "%s: %s\n", AppTitle().c_str(), e.what());
      }
    }
    if (Window) Window->hide();
    if (Loop != nullptr) Loop->exit(ExitStatus);
  }

  void ReleaseAllKeys() { KeysDown.fill(false); }

  // Qt's events.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void OnTick();
  void OnClientResized();
  void OnCloseRequested();
  void OnScrollValue(ControlId id, int value);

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
      int32_t vk = VirtualKeyOf(key->key());
      if (vk < 0 || vk >= kKeyCount) break;
      if (event->type() == QEvent::KeyRelease) {
        if (!key->isAutoRepeat()) KeysDown[size_t(vk)] = false;
        break;
      }
      if (!key->isAutoRepeat()) {
        KeysDown[size_t(vk)] = true;
        KeysToggled[size_t(vk)] = !KeysToggled[size_t(vk)];
      }
      Deliver([&] { Events->Form_KeyDown(vk); });
      break;
    }
    case QEvent::FocusOut:
      ReleaseAllKeys();
      break;
    default:
      break;
  }
  return false;
}

void QtToolkit::State::OnTick() {
  if (Stopped() || Busy() || !TimerOn || !Loaded) return;
  Deliver([&] { Events->Timer1_Timer(); });
}

void QtToolkit::State::OnClientResized() {
  if (!Shown || Stopped()) return;
  if (Busy()) {  // a modal dialog of a handler is open: events never overlap
    ResizePending = true;
    return;
  }
  QSize size = Client->size();
  if (size == LastFormSize) return;
  LastFormSize = size;
  Deliver([&] { Events->Form_Resize(); });
}

void QtToolkit::State::OnCloseRequested() {
  if (Stopped()) return;
  Deliver([&] { Events->Form_Unload(); });
  if (!Ended) Owner.ExitProgram(0);  // no window is left
}

// A position the user reached: Scroll while the thumb is held, Change otherwise. A
// position the viewer set itself was recorded first and is not reported again here.
void QtToolkit::State::OnScrollValue(ControlId id, int value) {
  QtControl& c = Control(id);
  if (c.Value == value) return;
  c.Value = value;
  auto* bar = static_cast<QScrollBar*>(c.Widget);
  if (bar->isSliderDown()) {
    Deliver([&] { Events->Scroll_Scroll(id); });
  } else {
    Deliver([&] { Events->Scroll_Change(id); });
  }
}

QWidget* QtToolkit::State::MakeWidget(QtControl& c, QWidget* parent) {
  const ControlDefinition& d = c.Definition;
  const ControlId id = d.Id;
  switch (d.Kind) {
    case ControlKind::Picture: {
      c.Dc = CreateDeviceContext();
      QColor back = d.BackColour == kSystemColour ? parent->palette().color(QPalette::Window)
                                                  : QColor::fromRgb(d.BackColour);
      auto* picture = new PictureWidget(parent, c.Dc, back, Link.get());
      if (id == ControlId::Pic) {
        picture->SetMouseHandlers({
            [this](int32_t b, float x, float y) { Deliver([&] { Events->Pic_MouseDown(b, x, y); }); },
            [this](int32_t b, float x, float y) { Deliver([&] { Events->Pic_MouseMove(b, x, y); }); },
            [this](int32_t b, float x, float y) { Deliver([&] { Events->Pic_MouseUp(b, x, y); }); },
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
      QObject::connect(bar, &QScrollBar::valueChanged, this,
                       [this, id](int value) { OnScrollValue(id, value); });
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
      QObject::connect(button, &QPushButton::clicked, this,
                       [this, id] { Deliver([&] { Events->Button_Click(id); }); });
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
  Window = std::make_unique<FormWindow>();
  Window->CloseRequested = [this] { OnCloseRequested(); };
  if (!Definition.TitleBar) Window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  Window->setWindowTitle(ToQString(Definition.Caption));
  // The stored design is laid out for the classic 8-point dialog font: labels of the panel
  // fit their group boxes only at that size.
  QFont font = Window->font();
  font.setPointSize(8);
  Window->setFont(font);

  Client = new ClientAreaWidget(Window.get());
  Client->Resized = [this] { OnClientResized(); };
  SetBackground(Client, Definition.BackColour);
  Window->setCentralWidget(Client);

  if (Definition.MenuVisible) {
    QMenu* view = Window->menuBar()->addMenu(QStringLiteral("View"));
    QObject::connect(view->addAction(QStringLiteral("Reset")), &QAction::triggered, this,
                     [this] { Deliver([&] { Events->Menu_Click(MenuId::mnuResetView); }); });
    QObject::connect(view->addAction(QStringLiteral("Perspective...")), &QAction::triggered,
                     this, [this] {
                       Deliver([&] { Events->Menu_Click(MenuId::mnuViewPerspective); });
                     });
  }

  for (const ControlDefinition& d : Definition.Controls) {
    QtControl c;
    c.Definition = d;
    c.Caption = d.Caption;
    c.Left = Owner.TwipsToPixels(d.Left);
    c.Top = Owner.TwipsToPixels(d.Top);
    c.Width = Owner.TwipsToPixels(d.Width);
    c.Height = Owner.TwipsToPixels(d.Height);
    QWidget* parent = d.Parent ? Control(*d.Parent).Widget : Client;
    auto [it, inserted] = Controls.emplace(d.Id, std::move(c));
    QtControl& made = it->second;
    made.Widget = MakeWidget(made, parent);
    made.Widget->setGeometry(made.Left, made.Top, made.Width, made.Height);
    FitLabel(made);
  }

  // The client area at its stored size, centred on the screen.
  QScreen* screen = QGuiApplication::primaryScreen();
  QSize client(Owner.TwipsToPixels(Definition.ClientWidth),
               Owner.TwipsToPixels(Definition.ClientHeight));
  int menu = Definition.MenuVisible ? Window->menuBar()->sizeHint().height() : 0;
  Window->resize(client.width(), client.height() + menu);
  QRect available = screen->availableGeometry();
  Window->move(available.x() + (available.width() - client.width()) / 2,
               available.y() + (available.height() - client.height() - menu) / 2);

  Window->winId();  // the native window exists from now on, so its key events can be watched
  Window->windowHandle()->installEventFilter(this);
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                   [this](Qt::ApplicationState state) {
                     if (state != Qt::ApplicationActive) ReleaseAllKeys();
                   });

  Timer.setTimerType(Qt::PreciseTimer);
  Timer.setInterval(1);
  QObject::connect(&Timer, &QTimer::timeout, this, [this] { OnTick(); });
  Timer.start();
}

QtToolkit::QtToolkit(const WindowDefinition& definition) : s_(std::make_unique<State>(*this)) {
  s_->Definition = definition;
  if (QScreen* screen = QGuiApplication::primaryScreen()) s_->Dpi = screen->logicalDotsPerInchX();
  s_->Link = XcbLink::Make();
  if (s_->Link)
    if (QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance())
      QObject::connect(events, &QAbstractEventDispatcher::aboutToBlock, s_.get(),
                       [link = s_->Link.get()] { link->ShowHeld(); });
  s_->Build();
  SetMessageBoxHost(this);
}

QtToolkit::~QtToolkit() {
  if (&CurrentMessageBoxHost() == this) SetMessageBoxHost(nullptr);
  s_->Timer.stop();
  if (s_->ScreenPointerSet) QGuiApplication::restoreOverrideCursor();
  std::vector<HDC> dcs;
  for (auto& [id, c] : s_->Controls)
    if (c.Dc != 0) dcs.push_back(c.Dc);
  s_->Window.reset();
  for (HDC dc : dcs) DeleteDeviceContext(dc);
}

int QtToolkit::Exec() {
  if (!s_->Ended) {
    QEventLoop loop;
    s_->Loop = &loop;
    loop.exec();
    s_->Loop = nullptr;
  }
  s_->Finish();
  return s_->ExitStatus < 0 ? 0 : s_->ExitStatus;
}

// Window.

int32_t QtToolkit::ClientWidth() { return s_->Client->width(); }
int32_t QtToolkit::ClientHeight() { return s_->Client->height(); }

void QtToolkit::MoveControl(ControlId id, int32_t left, int32_t top, int32_t width,
                            int32_t height) {
  QtControl& c = s_->Control(id);
  bool resized = c.Width != width || c.Height != height;
  c.Left = left;
  c.Top = top;
  c.Width = width;
  c.Height = height;
  c.Widget->setGeometry(left, top, width < 0 ? 0 : width, height < 0 ? 0 : height);
  if (resized && RaisesResize(c.Definition.Kind)) {
    s_->Deliver([&] { s_->Events->Control_Resize(id); });
    s_->Dispatch.RethrowPending();
  }
}

int32_t QtToolkit::ControlLeft(ControlId id) { return s_->Control(id).Left; }
int32_t QtToolkit::ControlTop(ControlId id) { return s_->Control(id).Top; }
int32_t QtToolkit::ControlWidth(ControlId id) { return s_->Control(id).Width; }
int32_t QtToolkit::ControlHeight(ControlId id) { return s_->Control(id).Height; }
float QtToolkit::ScaleWidth(ControlId id) { return float(s_->Control(id).Width); }
float QtToolkit::ScaleHeight(ControlId id) { return float(s_->Control(id).Height); }

HDC QtToolkit::PictureDC(ControlId id) {
  QtControl& c = s_->Control(id);
  if (c.Dc == 0) throw std::logic_error("the control has no device context");
  return c.Dc;
}

void QtToolkit::Refresh(ControlId id) {
  QtControl& c = s_->Control(id);
  if (c.Definition.Kind == ControlKind::Picture) {
    static_cast<PictureWidget*>(c.Widget)->Show();
  } else {
    c.Widget->repaint();
  }
}

void QtToolkit::SetPicturePointer(ControlId id, int32_t pointer) {
  QWidget* widget = s_->Control(id).Widget;
  if (pointer == kCustomPointer && s_->Control(id).Definition.InvisiblePointer) {
    widget->setCursor(TransparentCursor());
  } else {
    widget->unsetCursor();
  }
}

float QtToolkit::CentimetresToPixelsX(float centimetres) {
  return float(double(centimetres) / 2.54 * s_->Dpi);
}

// Scroll bars.

int32_t QtToolkit::ScrollValue(ControlId id) { return s_->Control(id).Value; }

void QtToolkit::SetScrollValue(ControlId id, int32_t value) {
  QtControl& c = s_->Control(id);
  if (c.Definition.Kind != ControlKind::ScrollBar)
    throw std::logic_error("the control is not a scroll bar");
  if (value < kScrollMin || value > kScrollMax)
    throw std::out_of_range("scroll position out of range");
  if (c.Value == value) return;
  c.Value = value;  // recorded first: the widget's own notification then reports nothing
  static_cast<QScrollBar*>(c.Widget)->setValue(value);
  s_->Deliver([&] { s_->Events->Scroll_Change(id); });
  s_->Dispatch.RethrowPending();
}

int32_t QtToolkit::ScrollMin(ControlId id) {
  s_->Control(id);
  return kScrollMin;
}

int32_t QtToolkit::ScrollMax(ControlId id) {
  s_->Control(id);
  return kScrollMax;
}

// Labels and buttons.

std::string QtToolkit::Caption(ControlId id) { return s_->Control(id).Caption; }

void QtToolkit::SetCaption(ControlId id, std::string_view text) {
  QtControl& c = s_->Control(id);
  c.Caption = std::string(text);
  if (auto* label = qobject_cast<QLabel*>(c.Widget)) {
    label->setText(ToQString(text));
    s_->FitLabel(c);
  } else if (auto* button = qobject_cast<QPushButton*>(c.Widget)) {
    button->setText(ToQString(text));
  }
}

// Timer.

bool QtToolkit::TimerEnabled() { return s_->TimerOn; }

void QtToolkit::SetTimerEnabled(bool enabled) {
  s_->TimerOn = enabled;
  if (enabled && !s_->Ended) {
    s_->Timer.start();
  } else {
    s_->Timer.stop();
  }
}

// Screen, cursor and keyboard.

double QtToolkit::ScreenWidthPixels() {
  return QGuiApplication::primaryScreen()->geometry().width();
}

double QtToolkit::ScreenHeightPixels() {
  return QGuiApplication::primaryScreen()->geometry().height();
}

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

PointAPI QtToolkit::GetCursorPos() {
  if (s_->Link) {
    PointAPI p{0, 0};
    s_->Link->CursorPos(p.x, p.y);
    return p;
  }
  QPoint p = QCursor::pos(QGuiApplication::primaryScreen());
  return PointAPI{p.x(), p.y()};
}

void QtToolkit::SetCursorPos(int32_t x, int32_t y) {
  if (s_->Link) {
    s_->Link->SetCursorPos(x, y);
    return;
  }
  QCursor::setPos(QGuiApplication::primaryScreen(), x, y);
}

int16_t QtToolkit::GetKeyState(int32_t virtual_key) {
  if (virtual_key < 0 || virtual_key >= kKeyCount) return 0;
  bool down = s_->KeysDown[size_t(virtual_key)];
  uint16_t bits = (down ? 0x8000u : 0u) | (s_->KeysToggled[size_t(virtual_key)] ? 1u : 0u);
  return int16_t(bits);
}

// Dialogs.

std::string QtToolkit::InputBox(std::string_view prompt, std::string_view title,
                                std::string_view default_text) {
  QInputDialog dialog(s_->Window.get());
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(ToQString(title));
  dialog.setLabelText(ToQString(prompt));
  dialog.setTextValue(ToQString(default_text));
  ++s_->Modal;
  int answer = dialog.exec();
  --s_->Modal;
  if (answer != QDialog::Accepted) return "";
  return ToStdString(dialog.textValue());
}

void QtToolkit::ShowMessageBox(std::string_view text, std::string_view title) {
  QMessageBox box(QMessageBox::NoIcon, ToQString(title), ToQString(text), QMessageBox::Ok,
                  s_->Window && s_->Window->isVisible() ? s_->Window.get() : nullptr);
  ++s_->Modal;
  box.exec();
  --s_->Modal;
}

void QtToolkit::Beep() {
  ++s_->Beeps;
  QApplication::beep();
}

// Program start and end.

void QtToolkit::UnloadWindow() {
  if (s_->Stopped()) return;
  s_->Deliver([&] { s_->Events->Form_Unload(); });
  if (s_->Depth > 0) s_->Dispatch.RethrowPending();
  if (!s_->Ended) ExitProgram(0);  // no window is left
}

void QtToolkit::End() { ExitProgram(0); }

void QtToolkit::SetWindowEvents(WindowEvents* events) { s_->Events = events; }

void QtToolkit::ShowWindow() {
  if (s_->Events == nullptr || s_->Ended) return;
  if (!s_->Loaded) {
    s_->Loaded = true;
    if (!s_->Deliver([&] { s_->Events->Form_Load(); })) return;
  }
  if (s_->Shown) return;
  if (s_->Definition.Maximised) {
    s_->Window->showMaximized();
  } else {
    s_->Window->show();
  }
  s_->Shown = true;
  s_->OnClientResized();  // the first Resize, at the size the window was shown with
}

void QtToolkit::ExitProgram(int32_t exit_status) {
  if (s_->Ended) return;
  s_->Ended = true;
  s_->ExitStatus = exit_status;
  s_->Timer.stop();
  if (s_->Depth == 0) s_->Finish();
}

// For tests and the program's start.

QMainWindow* QtToolkit::Window() { return s_->Window.get(); }
QWidget* QtToolkit::ClientArea() { return s_->Client; }
QWidget* QtToolkit::ControlWidget(ControlId id) { return s_->Control(id).Widget; }
QTimer* QtToolkit::Timer() { return &s_->Timer; }
XcbLink* QtToolkit::Link() { return s_->Link.get(); }
bool QtToolkit::Ended() const { return s_->Ended; }
int32_t QtToolkit::ExitStatus() const { return s_->ExitStatus; }
int32_t QtToolkit::Beeps() const { return s_->Beeps; }

int32_t QtToolkit::TwipsToPixels(int32_t twips) const {
  return int32_t(std::lrint(double(twips) * s_->Dpi / kTwipsPerInch));
}
