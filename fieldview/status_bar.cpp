#include "fieldview/status_bar.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolTip>

namespace {

// The fewest characters a label keeps room for.
constexpr int kLeastCharacters = 6;
// The widest the progress bar grows.
constexpr int kProgressWidth = 120;

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const {
  QSize least = QLabel::minimumSizeHint();
  const QMargins margins = contentsMargins();
  least.setWidth(fontMetrics().averageCharWidth() * kLeastCharacters + margins.left() +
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
  w.camera = new ElidedLabel(&bar);
  w.scene = new ElidedLabel(&bar);
  w.rebuild = new ElidedLabel(&bar);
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
  // The camera and the scene share what room there is; the scene's long text gives way
  // first.
  bar.addWidget(w.camera, 2);
  bar.addWidget(w.scene, 3);
  bar.addPermanentWidget(w.progress);
  bar.addPermanentWidget(w.rebuild);
  bar.addPermanentWidget(w.speed);
  return w;
}
