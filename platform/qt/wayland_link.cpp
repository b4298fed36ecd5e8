#include "platform/qt/wayland_link.h"

#include <qpa/qplatformnativeinterface.h>

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "platform/wayland/lock_notice.h"
#include "platform/wayland/pointer_lock.h"
#include "platform/wayland/surface_frames.h"
#include "platform/wayland/wayland_queue.h"

namespace {

void* NativeResource(const char* name) {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  return native != nullptr ? native->nativeResourceForIntegration(name) : nullptr;
}

// The wl_surface of the window that shows widget, once Qt has made it.
wl_surface* SurfaceOf(QWidget* widget) {
  QWindow* window = widget != nullptr ? widget->window()->windowHandle() : nullptr;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (window == nullptr || native == nullptr) return nullptr;
  return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
}

// Hands the events the link follows to it.
class Watcher final : public QObject {
 public:
  std::function<void()> PictureChanged;
  std::function<void()> WindowExposed;
  std::function<void()> Clicked;  // a press on the picture or a child of it

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        if (watched->isWidgetType() && PictureChanged) PictureChanged();
        break;
      case QEvent::Expose:
        if (!watched->isWidgetType() && WindowExposed) WindowExposed();
        break;
      case QEvent::MouseButtonPress:
        if (watched->isWidgetType() && Clicked) Clicked();
        break;
      default: break;
    }
    return false;
  }
};

// Qt reports a broken connection from each of its threads that meets it, and each then ends
// the program: the report once. A thread that finds it reported waits until it is written
// (the first may not be done yet), and only then goes on to end the program.
QtMessageHandler g_next_handler = nullptr;
std::mutex g_broken_mutex;
bool g_broken_reported = false;

void ReportOnce(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  std::unique_lock<std::mutex> once(g_broken_mutex, std::defer_lock);
  if (message.startsWith(QStringLiteral("The Wayland connection"))) {
    once.lock();
    if (g_broken_reported) return;
    g_broken_reported = true;
  }
  if (g_next_handler != nullptr) {
    g_next_handler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

}  // namespace

WaylandLink::WaylandLink() = default;

WaylandLink::~WaylandLink() {
  frames_.reset();
  lock_.reset();
  queue_.reset();  // the objects on the queue go first
}

std::unique_ptr<WaylandLink> WaylandLink::Make(const std::string& program) {
  if (QGuiApplication::platformName() != QStringLiteral("wayland")) return nullptr;
  static const bool installed = [] {
    g_next_handler = qInstallMessageHandler(ReportOnce);
    return true;
  }();
  (void)installed;
  std::unique_ptr<WaylandLink> link(new WaylandLink());
  auto* display = static_cast<wl_display*>(NativeResource("wl_display"));
  const char* hide = std::getenv("FIELDLINES_NO_POINTER_LOCK");
  if (display != nullptr) {
    link->queue_ = std::make_unique<WaylandQueue>(display, hide != nullptr && *hide != '\0');
    link->lock_ = std::make_unique<PointerLock>(*link->queue_);
    link->frames_ = std::make_unique<SurfaceFrames>(*link->queue_);
  }
  auto* watcher = new Watcher();
  watcher->PictureChanged = [l = link.get()] { l->Relock(); };
  watcher->Clicked = [l = link.get()] { l->AskAgain(); };
  watcher->WindowExposed = [l = link.get()] {
    l->Relock();
    l->FollowWindow();
  };
  link->watcher_.reset(watcher);

  LockFacts facts;
  if (link->lock_) {
    facts.HasSeat = link->lock_->HasSeat();
    facts.CanLock = link->lock_->CanLock();
    facts.HasRelative = link->lock_->HasRelativeMotion();
  }
  const std::string missing = Missing(facts);
  link->program_ = program;
  link->mouse_look_ = missing.empty();
  if (!missing.empty())
    std::fprintf(stderr, "%s: the Wayland compositor %s: the mouse does not turn the camera\n",
                 program.c_str(), missing.c_str());
  return link;
}

void WaylandLink::CursorPos(int32_t& x, int32_t& y) {
  if (lock_) {
    if (picture_ != nullptr) lock_->SetScale(picture_->window()->devicePixelRatio());
    lock_->CursorPos(x, y);
  }
}

void WaylandLink::SetCursorPos(int32_t x, int32_t y) {
  if (lock_) lock_->SetCursorPos(x, y);
}

void WaylandLink::MoveCursorBy(int32_t dx, int32_t dy) {
  if (lock_) lock_->MoveCursorBy(dx, dy);
}

void WaylandLink::Capture(QWidget* picture, bool captured) {
  if (picture != picture_) {
    auto watch = [this](QWidget* widget, bool on) {
      if (widget == nullptr) return;
      widget->removeEventFilter(watcher_.get());
      for (QWidget* child : widget->findChildren<QWidget*>())
        child->removeEventFilter(watcher_.get());
      if (!on) return;
      widget->installEventFilter(watcher_.get());
      for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(watcher_.get());
    };
    watch(picture_, false);
    picture_ = picture;
    watch(picture_, true);
  }
  if (captured == captured_) return;
  captured_ = captured;
  // While captured no cursor is drawn over the window. The lock hides the pointer's cursor,
  // and so must Qt's own: it sets its cursor when the pointer enters the window, after the
  // lock's, and the last one set is drawn.
  if (picture_ != nullptr) {
    if (captured_) {
      picture_->window()->setCursor(QCursor(Qt::BlankCursor));
    } else {
      picture_->window()->unsetCursor();
    }
  }
  if (!captured_ && lock_ && lock_->LockedOn() != nullptr) {
    lock_->Unlock();
    // The lock hid the cursor behind Qt's back, and Qt sends a cursor only when its shape
    // changes: a passing other shape makes it send its own again.
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    QGuiApplication::restoreOverrideCursor();
  }
  Relock();
}

// Holds the pointer on the picture's place in the window's surface, as it is now.
void WaylandLink::Relock() {
  if (!captured_ || !lock_ || picture_ == nullptr || !picture_->isVisible()) return;
  wl_surface* surface = SurfaceOf(picture_);
  if (surface == nullptr) return;
  QWidget* top = picture_->window();
  const QMargins frame = top->windowHandle()->frameMargins();
  const QPoint at = picture_->mapTo(top, QPoint(0, 0)) + QPoint(frame.left(), frame.top());
  const QRect region(at, picture_->size());
  if (lock_->LockedOn() == surface && region == region_) return;
  region_ = region;
  lock_->Lock(surface, region.x(), region.y(), region.width(), region.height());
}

bool WaylandLink::Locked() const { return lock_ && lock_->Active(); }

// A lock the compositor did not grant is asked for anew: a compositor may grant one only
// when it is asked after a click in the window.
void WaylandLink::AskAgain() {
  if (!captured_ || !lock_ || lock_->LockedOn() == nullptr || lock_->Active()) return;
  region_ = QRect();
  lock_->Unlock();
  Relock();
}

bool WaylandLink::UpdateNotice() {
  if (!lock_ || !mouse_look_) return false;
  const bool wanted = captured_ && lock_->LockedOn() != nullptr;
  const LockNotice::Line line = notice_.Update(wanted, lock_->Active(), lock_->HasPointer(),
                                               std::chrono::steady_clock::now());
  if (line != LockNotice::Line::kNone) std::fputs(LineText(line, program_).c_str(), stderr);
  return notice_.HintShown();
}

bool WaylandLink::HasFrames() const { return frames_ && frames_->Available(); }

void WaylandLink::RequestFrame(QWidget* window) {
  if (window != window_) {
    if (window_ != nullptr && window_->windowHandle() != nullptr)
      window_->windowHandle()->removeEventFilter(watcher_.get());
    window_ = window;
    if (window_ != nullptr && window_->windowHandle() != nullptr)
      window_->windowHandle()->installEventFilter(watcher_.get());
  }
  frames_wanted_ = true;
  FollowWindow();
}

void WaylandLink::StopFrames() { frames_wanted_ = false; }

int WaylandLink::FramesFd() const { return HasFrames() ? frames_->Fd() : -1; }

bool WaylandLink::TakeFrame() { return HasFrames() && frames_->TakeDone(); }

// The next frame of the window's surface as it is now (Qt makes it when the window is first
// shown, and may make it again).
void WaylandLink::FollowWindow() {
  if (!frames_wanted_ || !HasFrames() || window_ == nullptr) return;
  frames_->Follow(SurfaceOf(window_));
  frames_->Request();
}
