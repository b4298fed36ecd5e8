// The Qt backend tests run on Qt's offscreen platform unless another one is asked for.
#include <gtest/gtest.h>
#include <QApplication>

namespace {

// The offscreen platform warns about window-manager features it lacks; nothing else is hidden.
QtMessageHandler previous_handler = nullptr;

void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("propagateSizeHints"))) return;
  if (previous_handler) previous_handler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  previous_handler = qInstallMessageHandler(FilterMessages);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
