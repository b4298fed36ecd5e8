#include "programs/run_viewer.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/qt/qt_toolkit.h"
#include "viewer/frm3D.h"
#include "viewer/window_definition.h"

namespace {

// Qt's platform for the window: an explicit choice, or an X or Wayland display.
bool HasDisplay() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int RunViewer(const ProgramVariant& variant) {
  const std::string name(variant.Name);
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "%s: no display: set DISPLAY to an X server or WAYLAND_DISPLAY to a Wayland "
                 "compositor to show the window\n",
                 name.c_str());
    return 1;
  }
  // The programs take no command line; Qt is given only the program's name.
  std::string argv0 = name;
  char* argv[] = {argv0.data(), nullptr};
  int argc = 1;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(name));
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    QtToolkit toolkit(MakeWindowDefinition(variant));
    std::unique_ptr<frm3D> viewer = MakeViewer(toolkit, variant);
    StartUp(toolkit);
    return toolkit.Exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return 1;
  }
}
