#pragma once
// The explorer's status bar: the pointer's mode, the camera and the scene on the left, the
// rebuild's time and the flight's speed on the right, and the rebuild's progress while one
// runs. The texts share the bar's width by priority (the mode first, then the speed, the
// camera's place and direction, the scene, the rebuild); a text that does not fit whole is drawn
// cut short with "…" and shows whole in its tooltip (the rebuild's is left out instead), so that
// the bar stays readable on a narrow window and no text runs over another.

#include <QLabel>
#include <vector>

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

// The bar's texts in one row: each gets its minimum width, then the room left goes to them
// whole in the order of their priority.
class StatusTexts final : public QWidget {
 public:
  explicit StatusTexts(QWidget* parent);

  // Adds a label at the left group's end or the right group's end; rank 0 is served first.
  // A label shown whole or not at all gets no minimum width and no gap when not shown.
  void Add(ElidedLabel* label, bool right, int rank, bool whole_or_nothing = false);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Item {
    ElidedLabel* label;
    bool right;
    int rank;
    bool wholeOrNothing;
  };
  void Arrange();

  std::vector<Item> items_;
};

struct StatusWidgets {
  QLabel* mode = nullptr;  // what the pointer does now
  QLabel* camera = nullptr;
  QLabel* scene = nullptr;
  QLabel* rebuild = nullptr;
  QLabel* speed = nullptr;
  QProgressBar* progress = nullptr;  // hidden until a rebuild runs; 0..steps
};

// Fills the bar with the explorer's texts and progress bar.
StatusWidgets AddStatusWidgets(QStatusBar& bar, int steps);
