#pragma once
// The size row that Save picture adds under its file dialog's name: the window's size, or a
// width and height typed in. Each side's range follows the other's, so that a typed size is
// always one that `fieldlines render --size` accepts (fieldview/picture_size.h).

#include <QWidget>
#include <cstdint>

#include "fieldview/picture_size.h"

class QFileDialog;
class QRadioButton;
class QSpinBox;

class PictureSizeChoice final : public QWidget {
 public:
  // The window's picture is w x h; it is the size chosen at first.
  PictureSizeChoice(QWidget* parent, int32_t w, int32_t h);

  SavedPictureSize Size() const;

  // For tests: the custom size's boxes.
  QSpinBox* WidthBox() const { return width_; }
  QSpinBox* HeightBox() const { return height_; }

 private:
  void Limit();

  int32_t window_w_, window_h_;
  QRadioButton* window_ = nullptr;
  QRadioButton* custom_ = nullptr;
  QSpinBox* width_ = nullptr;
  QSpinBox* height_ = nullptr;
};

// Adds the row to a file dialog that Qt draws itself (QFileDialog::DontUseNativeDialog).
PictureSizeChoice* AddPictureSizeChoice(QFileDialog& dialog, int32_t w, int32_t h);
