#pragma once
// The widgets of the Qt backend. Each one only reports what happened to it through plain
// callbacks; the toolkit decides what the viewer sees (platform/qt/qt_toolkit.cpp).

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "platform/core/bitmaps.h"
#include "platform/core/frame_presenter.h"

class QMouseEvent;

// A picture control: its persistent image is the bitmap selected into its device context,
// painted straight from that bitmap's memory. Whatever the image does not cover shows the
// picture's background colour.
//
// Its frames reach the screen through the frame presenter its window chose
// (picture_presenter.h). One that goes straight to the window's pixels leaves Qt's backing
// store of the window behind (ShownDirectly); an exposure of the window then repaints the
// picture through Qt, so that what the X server asks for again is the image and not the
// backing store's older frame.
class PictureWidget final : public QWidget {
 public:
  struct Mouse {
    std::function<void(int32_t button, float x, float y)> Down;
    std::function<void(int32_t buttons, float x, float y)> Move;
    std::function<void(int32_t button, float x, float y)> Up;
  };

  // Shows the image that source gives at each paint and frame (the bitmap its device
  // context holds, or an image of the window's own).
  PictureWidget(QWidget* parent, std::function<Image()> source, QColor background);
  // The presenter of the picture's frames (it outlives the widget, or is set to null first);
  // told when Qt paints the picture itself or it moves or changes its size.
  void SetPresenter(FramePresenter* presenter) { presenter_ = presenter; }
  // The image as a frame for the presenter.
  Image Frame() const;
  // Mouse events are reported only once handlers are set (the fly windows' Pic).
  void SetMouseHandlers(Mouse handlers);
  // A frame went straight into the window's pixels, past Qt's backing store.
  void ShownDirectly();
  // A line drawn over the image on the screen, not into it (empty: none). True when that
  // changes what is shown (the picture is then painted again).
  bool SetHint(const QString& hint);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPointF DevicePosition(const QMouseEvent& event) const;

  std::function<Image()> source_;
  QColor background_;
  FramePresenter* presenter_ = nullptr;
  bool behind_ = false;        // the window's backing store holds an older frame of the picture
  QPointer<QWindow> watched_;  // the window whose exposures repaint the picture
  Mouse mouse_;
  QString hint_;
  const void* wrapped_bits_ = nullptr;  // the bitmap memory wrapped_ refers to
  QImage wrapped_;
};

// The window's client area: reports its size changes.
class ClientAreaWidget final : public QWidget {
 public:
  explicit ClientAreaWidget(QWidget* parent) : QWidget(parent) {}
  std::function<void()> Resized;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// The top-level window: the close box asks the toolkit to unload instead of closing.
class FormWindow final : public QMainWindow {
 public:
  FormWindow() = default;
  std::function<void()> CloseRequested;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// Mouse buttons as the viewers number them: 1 left, 2 right, 4 middle.
int32_t ButtonBits(Qt::MouseButtons buttons);

// The virtual-key code of a Qt key, or -1 for a key the viewers cannot name.
int32_t VirtualKeyOf(int qt_key);
