#include "fieldview/status_bar.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace {

// The fewest characters each label keeps room for (fewer where its text is shorter): the
// camera's place and direction stay whole, the scene keeps its points and lines, and the
// rest is cut from the scene's line ends and the rebuild's time.
constexpr int kCameraLeast = 64;
constexpr int kSceneLeast = 26;  // "173200 points, 120 lines"
constexpr int kRebuildLeast = 6;
// The widest the progress bar grows.
constexpr int kProgressWidth = 120;

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent, int least) : QLabel(parent), least_(least) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const {
  QSize least = QLabel::minimumSizeHint();
  const QMargins margins = contentsMargins();
  const int whole = fontMetrics().horizontalAdvance(text());
  least.setWidth(std::min(whole, fontMetrics().averageCharWidth() * least_) + margins.left() +
                 margins.right() + 2 * margin());
  return least;
}

QString ElidedLabel::ShownText() const {
  const int width = contentsRect().width() - 2 * margin();
  return fontMetrics().elidedText(text(), Qt::ElideRight, width);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

// A cut text shows whole in the tooltip.
bool ElidedLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    const QString shown = ShownText();
    if (shown != text())
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    else
      QToolTip::hideText();
    return true;
  }
  return QLabel::event(event);
}

StatusWidgets AddStatusWidgets(QStatusBar& bar, int steps) {
  StatusWidgets w;
  w.camera = new ElidedLabel(&bar, kCameraLeast);
  w.scene = new ElidedLabel(&bar, kSceneLeast);
  w.rebuild = new ElidedLabel(&bar, kRebuildLeast);
  w.speed = new QLabel(&bar);  // short: always whole
  w.camera->setObjectName("camera");
  w.scene->setObjectName("scene");
  w.rebuild->setObjectName("rebuild");
  w.speed->setObjectName("speed");
  w.progress = new QProgressBar(&bar);
  w.progress->setObjectName("progress");
  w.progress->setRange(0, steps);
  w.progress->setMaximumWidth(kProgressWidth);
  w.progress->setFormat(QStatusBar::tr("rebuilding %p%"));
  w.progress->hide();
  // The camera and the scene share what room is left over.
  bar.addWidget(w.camera, 2);
  bar.addWidget(w.scene, 3);
  bar.addPermanentWidget(w.progress);
  bar.addPermanentWidget(w.rebuild);
  bar.addPermanentWidget(w.speed);
  return w;
}
