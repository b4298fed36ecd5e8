/*
 * Puts the line on standard error and flushes it before anything of Qt starts, so it is out even
 * if the display fails. Only then may a box follow, under a QApplication that lives just for this
 * call; since Qt allows one at a time, the caller must have none alive.
 */
#include "fieldview/startup_problem.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

namespace {

bool BoxWanted(bool has_display) {
  if (!has_display || isatty(STDERR_FILENO) == 1) return false;
  const char* off = std::getenv("FIELDVIEW_NO_MESSAGE_BOX");
  return off == nullptr || *off == '\0';
}

}  // namespace

void ReportStartupProblem(const std::string& line, bool has_display) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (!BoxWanted(has_display)) return;
  // QApplication keeps references to the count and the arguments, so these locals are declared
  // before app and outlive it.
  std::string argv0 = "fieldview";
  char* qt_argv[] = {argv0.data(), nullptr};
  int qt_argc = 1;
  const QApplication app(qt_argc, qt_argv);
  // A platform that shows nobody anything would wait for ever.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
  QApplication::setApplicationName(QStringLiteral("fieldview"));
  QApplication::setStyle(QStringLiteral("Fusion"));
  QMessageBox box(QMessageBox::Critical, QObject::tr("fieldview: the scene cannot be opened"),
                  QString::fromStdString(line), QMessageBox::Close);
  box.exec();
}
