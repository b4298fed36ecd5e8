/*
 * Asks for a picture size in a modal dialog and returns it, or nothing when cancelled. Every
 * change of a box or of the chosen button runs one check, which writes the note and enables or
 * disables OK. The boxes limit each side alone, so a pair too large together can be typed but not
 * accepted.
 */
#include "fieldview/picture_size_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

std::optional<SavedPictureSize> AskPictureSize(QWidget* parent, int32_t w, int32_t h) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QObject::tr("Picture size"));
  auto* grid = new QGridLayout(&dialog);
  auto* window = new QRadioButton(QObject::tr("&Window: %1 x %2").arg(w).arg(h), &dialog);
  auto* custom = new QRadioButton(QObject::tr("&Custom:"), &dialog);
  auto* width = new QSpinBox(&dialog);
  auto* height = new QSpinBox(&dialog);
  for (QSpinBox* side : {width, height}) {
    side->setRange(1, kMaxSavedPictureSide);
    // The value changes with each digit typed, so the note and OK follow the typing.
    side->setKeyboardTracking(true);
  }
  width->setValue(w);
  height->setValue(h);
  width->setAccessibleName(QObject::tr("Width"));
  height->setAccessibleName(QObject::tr("Height"));
  window->setChecked(true);
  auto* note = new QLabel(&dialog);
  note->setWordWrap(true);
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  grid->addWidget(window, 0, 0, 1, 4);
  grid->addWidget(custom, 1, 0);
  grid->addWidget(width, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("x"), &dialog), 1, 2);
  grid->addWidget(height, 1, 3);
  grid->addWidget(note, 2, 0, 1, 4);
  grid->addWidget(buttons, 3, 0, 1, 4);

  // A typed side picks the custom size; OK waits for a size the tool would draw.
  const auto check = [&] {
    // 20000 x 20000 takes 1.6 billion bytes and fits; 30000 x 20000 would take 2.4 billion and
    // does not. The window's size passes without this test.
    const bool fits = window->isChecked() || SavedPictureSizeFits(width->value(), height->value());
    note->setText(fits ? QString()
                       : QObject::tr("At most %1 pixels in all (4 bytes a pixel, under 2 GiB).")
                             .arg(kMaxSavedPictureSide));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(fits);
  };
  for (QSpinBox* side : {width, height})
    QObject::connect(side, &QSpinBox::valueChanged, &dialog, [&] {
      // This runs the check through toggled only when the custom size was not yet chosen, so the
      // check is also called directly.
      custom->setChecked(true);
      check();
    });
  QObject::connect(custom, &QRadioButton::toggled, &dialog, [&](bool on) {
    // Choosing the button moves on to the width, ready to be typed over. When the choice came from
    // typing in a box, that box has the focus, and moving it would interrupt the entry.
    if (on && !width->hasFocus() && !height->hasFocus()) {
      width->setFocus();
      width->selectAll();
    }
    // Also reached when the custom size is switched off, which enables OK again after a size that
    // was too large.
    check();
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  check();
  // The connected lambdas hold this function's locals by reference, which works because exec
  // returns only once the dialog is closed.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (window->isChecked()) return SavedPictureSize{w, h};
  return SavedPictureSize{width->value(), height->value()};
}
