#include "platform/qt/qt_widgets.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <utility>

PictureWidget::PictureWidget(QWidget* parent, std::function<Image()> source, QColor background)
    : QWidget(parent), source_(std::move(source)), background_(background) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted below
  setFocusPolicy(Qt::NoFocus);
}

void PictureWidget::SetMouseHandlers(Mouse handlers) {
  mouse_ = std::move(handlers);
  setMouseTracking(true);  // moves are reported with no button held too
}

Image PictureWidget::Frame() const { return source_(); }

void PictureWidget::ShownDirectly() {
  behind_ = true;
  QWindow* window = this->window()->windowHandle();
  if (window != watched_) {
    if (watched_) watched_->removeEventFilter(this);
    window->installEventFilter(this);
    watched_ = window;
  }
}

bool PictureWidget::SetHint(const QString& hint) {
  if (hint == hint_) return false;
  hint_ = hint;
  update();
  return true;
}

// The X server asks for a part of the window again: Qt answers from its backing store,
// which is behind the picture shown, so the picture is painted anew there.
bool PictureWidget::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Expose && behind_) update();
  return false;
}

namespace {

// The image the painter draws into, where it is one with an alpha channel.
QImage* ImageWithAlpha(QPainter& painter) {
  QPaintDevice* target = painter.paintEngine()->paintDevice();
  if (target == nullptr || target->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(target);
  return image->hasAlphaChannel() ? image : nullptr;
}

// Qt copies an RGB32 image's fourth byte as it is, and the bitmap's is 0. Where the window's
// buffer keeps alpha (Qt's Wayland platform: ARGB8888 whatever the window's format), the
// compositor would take the picture for transparent, so there the fourth byte is made 255
// and blue, green and red are copied as they are.
//
// Copies image to the painter's own image at the widget's top left, one pixel to one, with
// each pixel or-ed with 0xff000000, within clip (the widget's coordinates): one pass over the
// pixels. False where the painter's target is not a 32-bit image with alpha, or the widget
// does not lie on whole device pixels of it at the image's ratio.
bool PutOpaque(QPainter& painter, const QImage& image, const QRect& clip) {
  QImage* target = ImageWithAlpha(painter);
  if (target == nullptr || target->depth() != 32 || image.depth() != 32) return false;
  const QTransform t = painter.deviceTransform();
  const qreal r = image.devicePixelRatio();
  if (t.type() > QTransform::TxScale || t.m11() != r || t.m22() != r) return false;
  const QPointF origin = t.map(QPointF(0, 0));
  const int ox = int(std::lrint(origin.x())), oy = int(std::lrint(origin.y()));
  if (ox != origin.x() || oy != origin.y()) return false;
  const QRect put = QRect(ox, oy, image.width(), image.height()) &
                    t.mapRect(QRectF(clip)).toAlignedRect() & target->rect();
  // The painter's image belongs to the window's backing store alone: no copy to detach from.
  uchar* bits = const_cast<uchar*>(std::as_const(*target).constBits());
  for (int y = put.top(); y <= put.bottom(); ++y) {
    const auto* from =
        reinterpret_cast<const uint32_t*>(image.constScanLine(y - oy)) + (put.left() - ox);
    auto* to =
        reinterpret_cast<uint32_t*>(bits + qsizetype(y) * target->bytesPerLine()) + put.left();
    for (int x = 0; x < put.width(); ++x) to[x] = from[x] | 0xff000000u;
  }
  return true;
}

}  // namespace

void PictureWidget::paintEvent(QPaintEvent* event) {
  if (event->rect().contains(rect())) behind_ = false;
  if (presenter_ != nullptr) presenter_->Forget();
  QPainter painter(this);
  const Image image = source_();
  if (image.pixels != wrapped_bits_ || image.w != wrapped_.width() ||
      image.h != wrapped_.height()) {
    // Wraps the image's memory: no copy of the pixels is made, and the wrapper is made
    // again only when the picture shows other memory.
    wrapped_bits_ = image.pixels;
    wrapped_ = image.pixels == nullptr || image.w <= 0 || image.h <= 0
                   ? QImage()
                   : QImage(reinterpret_cast<const uchar*>(image.pixels), image.w, image.h,
                            qsizetype(image.stride) * 4, QImage::Format_RGB32);
  }
  // The image is in device pixels, painted one of its pixels to one pixel of the screen: it
  // covers its size divided by the device pixel ratio of the picture's own pixels.
  qreal w = 0, h = 0;
  if (!wrapped_.isNull()) {
    wrapped_.setDevicePixelRatio(devicePixelRatio());
    w = wrapped_.deviceIndependentSize().width();
    h = wrapped_.deviceIndependentSize().height();
    if (!PutOpaque(painter, wrapped_, event->rect())) {
      painter.drawImage(QPointF(0, 0), wrapped_);
      // Off whole device pixels: the fourth byte is made 255 afterwards, by or-ing.
      if (ImageWithAlpha(painter) != nullptr) {
        painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        painter.fillRect(QRectF(0, 0, w, h), QColor(0, 0, 0, 255));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      }
    }
  }
  // What the image does not cover: the strip to its right and the one below it.
  if (w < width())
    painter.fillRect(QRectF(w, 0, width() - w, h < height() ? h : height()), background_);
  if (h < height()) painter.fillRect(QRectF(0, h, width(), height() - h), background_);
  if (!hint_.isEmpty()) {
    // A dark box across the top of the picture with the line in white.
    const QFontMetrics metrics(font());
    const QRect text = metrics.boundingRect(hint_);
    const int pad = metrics.height() / 2;
    const QRect box((width() - text.width()) / 2 - pad, pad, text.width() + 2 * pad,
                    metrics.height() + pad);
    painter.fillRect(box, QColor(40, 40, 40));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, hint_);
  }
}

// A frame held for the picture's old place would land where the picture no longer is.
void PictureWidget::moveEvent(QMoveEvent*) {
  if (presenter_ != nullptr) presenter_->Forget();
}

void PictureWidget::resizeEvent(QResizeEvent*) {
  if (presenter_ != nullptr) presenter_->Forget();
}

// Qt places the mouse in layout pixels; the viewer is told device pixels of the image.
QPointF PictureWidget::DevicePosition(const QMouseEvent& event) const {
  return event.position() * devicePixelRatio();
}

void PictureWidget::mousePressEvent(QMouseEvent* event) {
  if (!mouse_.Down) return;
  QPointF p = DevicePosition(*event);
  mouse_.Down(ButtonBits(event->button()), float(p.x()), float(p.y()));
}

void PictureWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);  // the second press of a double click is a press like any other
}

void PictureWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!mouse_.Move) return;
  QPointF p = DevicePosition(*event);
  mouse_.Move(ButtonBits(event->buttons()), float(p.x()), float(p.y()));
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!mouse_.Up) return;
  QPointF p = DevicePosition(*event);
  mouse_.Up(ButtonBits(event->button()), float(p.x()), float(p.y()));
}

void ClientAreaWidget::resizeEvent(QResizeEvent*) {
  if (Resized) Resized();
}

void FormWindow::closeEvent(QCloseEvent* event) {
  event->ignore();  // the toolkit hides the window once the program has ended
  if (CloseRequested) CloseRequested();
}

int32_t ButtonBits(Qt::MouseButtons buttons) {
  int32_t bits = 0;
  if (buttons & Qt::LeftButton) bits |= 1;
  if (buttons & Qt::RightButton) bits |= 2;
  if (buttons & Qt::MiddleButton) bits |= 4;
  return bits;
}

int32_t VirtualKeyOf(int qt_key) {
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return 'A' + (qt_key - Qt::Key_A);
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return '0' + (qt_key - Qt::Key_0);
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return 112 + (qt_key - Qt::Key_F1);
  switch (qt_key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return -1;
  }
}
