/*
 * Offers the window's size or a typed one in a row of two radio buttons and two number boxes, and
 * puts that row into a file dialog. A change in either box selects the custom size and runs Limit,
 * which sets each box's maximum from the other's value. Size reads whichever choice is checked at
 * the time it is called.
 */
#include "fieldview/picture_size_choice.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

PictureSizeChoice::PictureSizeChoice(QWidget* parent, int32_t w, int32_t h)
    : QWidget(parent), window_w_(w), window_h_(h) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  window_ = new QRadioButton(tr("&Window: %1 x %2").arg(w).arg(h), this);
  custom_ = new QRadioButton(tr("&Custom:"), this);
  width_ = new QSpinBox(this);
  height_ = new QSpinBox(this);
  width_->setObjectName("width");
  height_->setObjectName("height");
  width_->setAccessibleName(tr("Width"));
  height_->setAccessibleName(tr("Height"));
  // The range comes before the values, since a spin box starts with a maximum of 99 and would cut
  // them to it.
  for (QSpinBox* side : {width_, height_}) side->setRange(1, kMaxSavedPictureSide);
  width_->setValue(std::max(w, 1));
  height_->setValue(std::max(h, 1));
  window_->setChecked(true);
  // Alt+C goes to the width, ready to be typed over.
  custom_->setFocusProxy(width_);
  row->addWidget(window_);
  row->addSpacing(12);
  row->addWidget(custom_);
  row->addWidget(width_);
  row->addWidget(new QLabel(QStringLiteral("x"), this));
  row->addWidget(height_);
  row->addStretch(1);
  // The boxes are not connected yet, so the first limits are set by hand, and a value lowered by
  // them leaves the window's size chosen.
  Limit();

  // A typed side picks the custom size.
  for (QSpinBox* side : {width_, height_})
    QObject::connect(side, &QSpinBox::valueChanged, this, [this] {
      custom_->setChecked(true);
      Limit();
    });
}

// Each side at most what the other leaves of the byte limit.
void PictureSizeChoice::Limit() {
  const auto most = [](int32_t other) {
    // Four bytes a pixel leave 536870911 pixels, so a height of 1920 allows a width of 279620;
    // rounding down keeps the product within the limit. The max guards the division against 0.
    return int32_t(kMaxSavedPictureBytes / 4 / std::max(other, 1));
  };
  width_->setMaximum(most(height_->value()));
  // Reads the width after the line above, which may have lowered it.
  height_->setMaximum(most(width_->value()));
  const QString limit = tr("At most %1 x %2 at this height, %3 x %4 at this width")
                            .arg(width_->maximum())
                            .arg(height_->value())
                            .arg(width_->value())
                            .arg(height_->maximum());
  width_->setToolTip(limit);
  height_->setToolTip(limit);
}

SavedPictureSize PictureSizeChoice::Size() const {
  // The window's size is returned as given, not through the boxes, so their limits don't touch it.
  if (window_->isChecked()) return {window_w_, window_h_};
  return {width_->value(), height_->value()};
}

PictureSizeChoice* AddPictureSizeChoice(QFileDialog& dialog, int32_t w, int32_t h) {
  auto* choice = new PictureSizeChoice(&dialog, w, h);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    // The row count is the index of the first row below the dialog's own; the choice spans the
    // columns to the right of the label.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QFileDialog::tr("Size:"), &dialog), row, 0);
    grid->addWidget(choice, row, 1, 1, grid->columnCount() - 1);
  } else {
    dialog.layout()->addWidget(choice);
  }
  return choice;
}
