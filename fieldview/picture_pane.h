#pragma once
// The central area of the explorer: the picture at device pixels (the platform's picture
// widget, shown straight through the X server where it can be), the surface it shows, and
// a bar over its top for a message such as a scene file's error.

#include <QWidget>
#include <functional>
#include <memory>

#include "raster/image.h"

class DisplaySession;
class FramePresenter;
class QLabel;
class PictureWidget;

class PicturePane final : public QWidget {
 public:
  // The frames go through the presenter the session makes for the picture (platform/qt/
  // display_session.h); the session is closed before the pane goes.
  PicturePane(QWidget* parent, DisplaySession& session);
  ~PicturePane() override;

  // The picture's image, made anew at the picture's device size whenever that changes, and
  // which image it is (a count of the images made).
  Image Surface() { return image_.View(); }
  uint64_t SurfaceId() const { return images_made_; }
  QWidget& Picture();
  // Puts the surface on the screen.
  void Show();
  // The bar over the picture: shown with text, hidden with none.
  void SetMessage(const QString& text);
  QString Message() const;

  // Reports of the picture: its surface was made anew, the mouse, the wheel.
  std::function<void()> SurfaceChanged;
  std::function<void(int32_t button, float x, float y)> MouseDown, MouseMove, MouseUp;
  std::function<void(int steps)> Wheel;               // + away from the user
  std::function<void(float x, float y)> DoubleClick;  // device pixels
  std::function<void(float x, float y)> Hover;        // the pointer over the picture
  std::function<void()> HoverOut;                     // and off it

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitSurface();

  ImageBuffer image_;
  uint64_t images_made_ = 0;
  PictureWidget* picture_ = nullptr;
  FramePresenter* presenter_ = nullptr;  // of the picture's frames, the session's
  QLabel* message_ = nullptr;
  int wheel_rest_ = 0;  // eighths of a degree not yet a whole step
};
