/*
 * Lays out a row of texts by hand, without a QLayout, because the room goes out by rank while the
 * places follow the order of adding. Labels report a small minimum and their whole width; the row
 * first reserves the minimums, then widens the labels by rank, then places the two groups from
 * opposite edges. A resize or a label's changed text runs that layout again. Drawing and tooltip
 * both ask the label for its text as cut at the present width, so they agree on whether it is cut.
 */
#include "fieldview/status_bar.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <numeric>

namespace {

// The fewest characters each text keeps room for (fewer where it is shorter).
constexpr int kModeLeast = 12;
constexpr int kCameraLeast = 12;
constexpr int kSceneLeast = 8;
constexpr int kSpeedLeast = 8;
// The gap between two texts, in the font's average characters.
constexpr int kGapCharacters = 2;
// The widest the progress bar grows.
constexpr int kProgressWidth = 120;

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent, int least) : QLabel(parent), least_(least) {}

// With least_ 12 and an average character of 7 pixels the limit is 84: a text 200 wide asks for
// 84, one 50 wide for 50. A least_ of 0 leaves just the margins. The height stays QLabel's.
QSize ElidedLabel::minimumSizeHint() const {
  QSize size = QLabel::minimumSizeHint();
  const QMargins margins = contentsMargins();
  const int whole = fontMetrics().horizontalAdvance(text());
  size.setWidth(std::min(whole, fontMetrics().averageCharWidth() * least_) + margins.left() +
                margins.right() + 2 * margin());
  return size;
}

QString ElidedLabel::ShownText() const {
  const int width = contentsRect().width() - 2 * margin();
  return fontMetrics().elidedText(text(), Qt::ElideRight, width);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  // Arrange gives a text that is left out a width of 0, and there is nothing to draw then.
  if (contentsRect().width() <= 0) return;
  QPainter painter(this);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

// A cut text shows whole in the tooltip.
bool ElidedLabel::event(QEvent* event) {
  // A tooltip set explicitly on the label takes precedence and is left to QLabel.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    if (ShownText() != text())
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    else
      QToolTip::hideText();
    return true;
  }
  return QLabel::event(event);
}

StatusTexts::StatusTexts(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The row becomes the label's parent and so deletes it; items_ holds plain pointers, so a label
// must not be deleted earlier. The order of calls is the order on screen within each group.
void StatusTexts::Add(ElidedLabel* label, bool right, int rank, bool whole_or_nothing) {
  label->setParent(this);
  items_.push_back({label, right, rank, whole_or_nothing});
  updateGeometry();
}

QSize StatusTexts::sizeHint() const {
  int w = fontMetrics().averageCharWidth() * kGapCharacters * std::max(int(items_.size()) - 1, 0);
  int h = 0;
  for (const Item& item : items_) {
    w += item.label->sizeHint().width();
    h = std::max(h, item.label->sizeHint().height());
  }
  return {w, h};
}

QSize StatusTexts::minimumSizeHint() const {
  int w = fontMetrics().averageCharWidth() * kGapCharacters * std::max(int(items_.size()) - 1, 0);
  int h = 0;
  for (const Item& item : items_) {
    if (!item.wholeOrNothing) w += item.label->minimumSizeHint().width();
    h = std::max(h, item.label->minimumSizeHint().height());
  }
  return {w, h};
}

void StatusTexts::resizeEvent(QResizeEvent*) { Arrange(); }

// A label's new text asks for a new layout.
bool StatusTexts::event(QEvent* event) {
  // Qt posts this to the parent when a child's size hint changes. Arrange must run here because no
  // layout does it, and updateGeometry passes the new hints on to the bar.
  if (event->type() == QEvent::LayoutRequest) {
    Arrange();
    updateGeometry();
  }
  return QWidget::event(event);
}

// Example: width 300, gap 10, mode needs 80 (whole 100), speed 50 (whole 60), rebuild is 70 or
// nothing. The minimums and one gap leave 160; mode takes 20 and speed 10, leaving 130, and
// rebuild fits with its gap as 80. With 79 left it would stay at width 0.
void StatusTexts::Arrange() {
  const int count = int(items_.size());
  if (count == 0) return;
  const int gap = fontMetrics().averageCharWidth() * kGapCharacters;
  std::vector<int> widths(static_cast<size_t>(count), 0);
  int room = width();
  for (size_t k = 0; k < widths.size(); ++k) {
    if (items_[k].wholeOrNothing) continue;
    widths[k] = items_[k].label->minimumSizeHint().width();
    room -= widths[k] + (k > 0 ? gap : 0);
  }
  // What is left goes to the texts whole, by rank.
  std::vector<size_t> order(widths.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Stable, so that labels of equal rank are served in the order they were added.
  std::stable_sort(order.begin(), order.end(),
                   [this](size_t a, size_t b) { return items_[a].rank < items_[b].rank; });
  for (size_t k : order) {
    const int whole = items_[k].label->sizeHint().width();
    if (items_[k].wholeOrNothing) {
      if (whole + gap > room) continue;
      widths[k] = whole;
      room -= whole + gap;
      continue;
    }
    // room is negative when the row is narrower than the minimums together. The inner max keeps
    // clamp's upper bound from falling below its lower one, which would be undefined, and the text
    // then keeps its minimum.
    const int more = std::clamp(whole - widths[k], 0, std::max(room, 0));
    widths[k] += more;
    room -= more;
  }
  // The left group from the left edge, the right group ending at the right edge; a text not
  // shown has no width and no gap.
  int left = 0;
  for (size_t k = 0; k < widths.size(); ++k) {
    if (items_[k].right) continue;
    items_[k].label->setGeometry(left, 0, widths[k], height());
    if (widths[k] > 0) left += widths[k] + gap;
  }
  int right = width();
  // Walked backwards, so the label added last ends at the right edge and the earlier ones line up
  // to its left.
  for (size_t k = widths.size(); k-- > 0;) {
    if (!items_[k].right) continue;
    right -= widths[k];
    items_[k].label->setGeometry(right, 0, widths[k], height());
    if (widths[k] > 0) right -= gap;
  }
}

StatusWidgets AddStatusWidgets(QStatusBar& bar, int steps) {
  auto* texts = new StatusTexts(&bar);
  texts->setObjectName("texts");
  auto* mode = new ElidedLabel(texts, kModeLeast);
  auto* camera = new ElidedLabel(texts, kCameraLeast);
  auto* scene = new ElidedLabel(texts, kSceneLeast);
  auto* rebuild = new ElidedLabel(texts, 0);
  auto* speed = new ElidedLabel(texts, kSpeedLeast);
  mode->setObjectName("mode");
  camera->setObjectName("camera");
  scene->setObjectName("scene");
  rebuild->setObjectName("rebuild");
  speed->setObjectName("speed");
  texts->Add(mode, false, 0);
  texts->Add(camera, false, 2);
  texts->Add(scene, false, 3);
  texts->Add(rebuild, true, 4, true);
  texts->Add(speed, true, 1);
  StatusWidgets w{mode, camera, scene, rebuild, speed, new QProgressBar(&bar)};
  w.progress->setObjectName("progress");
  w.progress->setRange(0, steps);
  w.progress->setMaximumWidth(kProgressWidth);
  w.progress->setFormat(QStatusBar::tr("rebuilding %p%"));
  w.progress->hide();
  // The stretch of 1 gives the texts the width the progress bar does not take; while that is
  // hidden they have its place too.
  bar.addWidget(texts, 1);
  bar.addPermanentWidget(w.progress);
  return w;
}
