#pragma once
// The explorer's status bar: the camera and the scene on the left, the rebuild's progress,
// its time and the flight's speed on the right. Each text is drawn cut short with "…" to
// the width its label gets, so that the bar stays readable on a narrow window and no label
// runs over another; a cut text shows whole in its tooltip.

#include <QLabel>

class QProgressBar;
class QStatusBar;

// A label whose text is cut short with "…" where it does not fit, and whose minimum width
// is that of least characters (of the font's average width), or its whole text's if that is
// narrower.
class ElidedLabel final : public QLabel {
 public:
  ElidedLabel(QWidget* parent, int least);

  QSize minimumSizeHint() const override;
  // The text as drawn at the label's present width.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int least_;
};

struct StatusWidgets {
  QLabel* camera = nullptr;
  QLabel* scene = nullptr;
  QLabel* rebuild = nullptr;
  QLabel* speed = nullptr;
  QProgressBar* progress = nullptr;  // hidden until a rebuild runs; 0..steps
};

// Fills the bar with the explorer's labels and progress bar.
StatusWidgets AddStatusWidgets(QStatusBar& bar, int steps);
