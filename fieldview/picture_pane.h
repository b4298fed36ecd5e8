#pragma once
// The central area of the explorer: the picture at device pixels (the platform's picture
// widget, shown straight through the X server where it can be), the surface it shows, and
// a bar over its top for a message such as a scene file's error.

#include <QWidget>
#include <functional>
#include <memory>

#include "raster/image.h"

class FramePresenter;
class WaylandPresenter;
class QLabel;
class PictureWidget;
class XcbLink;

class PicturePane final : public QWidget {
 public:
  // link may be null; it outlives the pane. The frames go through the presenter of the
  // platform's picture (platform/qt/picture_presenter.h), or on Qt's Wayland platform
  // (wayland) through the Wayland one, which says each frame it shows (shown).
  PicturePane(QWidget* parent, XcbLink* link, bool wayland, std::function<void()> shown);
  ~PicturePane() override;

  // The picture's image, made anew at the picture's device size whenever that changes, and
  // which image it is (a count of the images made).
  Image Surface() { return image_.View(); }
  uint64_t SurfaceId() const { return images_made_; }
  QWidget& Picture();
  // Puts the surface on the screen.
  void Show();
  // The pointer lock's hint over the picture, on Wayland (empty: none).
  void SetHint(const QString& hint);
  // The bar over the picture: shown with text, hidden with none.
  void SetMessage(const QString& text);
  QString Message() const;

  // Reports of the picture: its surface was made anew, the mouse, the wheel.
  std::function<void()> SurfaceChanged;
  std::function<void(int32_t button, float x, float y)> MouseDown, MouseMove, MouseUp;
  std::function<void(int steps)> Wheel;  // + away from the user

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitSurface();

  ImageBuffer image_;
  uint64_t images_made_ = 0;
  PictureWidget* picture_ = nullptr;
  std::unique_ptr<FramePresenter> presenter_;  // of the picture's frames, chosen with the window
  WaylandPresenter* wayland_ = nullptr;        // presenter_, on Wayland
  QLabel* message_ = nullptr;
  int wheel_rest_ = 0;  // eighths of a degree not yet a whole step
};
