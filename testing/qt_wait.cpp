/*
 * Both helpers poll while Qt's event loop runs, so neither blocks it.
 */
#include "testing/qt_wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

bool WaitUntil(const std::function<bool()>& condition, int limit_ms) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Call before the box opens, since its modal loop holds the caller; text must live until the
// answer.
void AnswerMessageBox(QString* text) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    *text = box->text();
    box->accept();
    // Deferred, because the timer is still emitting its signal.
    poll->deleteLater();
  });
  poll->start(5);
}
