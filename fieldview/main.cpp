// fieldview: the explorer window for any scene of point charges.

#include <unistd.h>

#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "base/available_memory.h"
#include "base/one_line.h"
#include "fieldview/command_line.h"
#include "fieldview/main_window.h"
#include "fieldview/scene_paths.h"
#include "fieldview/startup_problem.h"
#include "scene/scene_file.h"
#include "scene/trace_memory_estimate.h"

namespace {

// True when at least one of the three variables is set and not empty. No connection is tried, so a
// display that is named but cannot be reached still counts.
bool HasDisplay() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// The path from which main looks for the default scene and the presets. If the link in /proc
// cannot be read, argv[0] is made absolute against the working directory.
std::string Executable(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.string();
  return std::filesystem::absolute(argv0, error).string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const FieldviewLine line = ParseFieldviewLine(args);
  switch (line.kind) {
    case FieldviewLine::Kind::Help:
    case FieldviewLine::Kind::Version: std::fputs(line.text.c_str(), stdout); return 0;
    case FieldviewLine::Kind::Refused:
      std::fprintf(stderr, "%s\n", OneLine(line.text).c_str());
      return 2;
    case FieldviewLine::Kind::Run: break;
  }

  // The scene is read before any window opens: a bad one is refused as the tool refuses it.
  const std::string executable = Executable(argv[0]);
  const std::string path = line.scene.empty() ? DefaultScenePath(executable) : line.scene;
  if (path.empty()) {
    ReportStartupProblem("fieldview: no scene named, and no scenes/dipole.toml found",
                         HasDisplay());
    return 2;
  }
  SceneResult scene = ReadSceneFile(path);
  if (const auto* error = std::get_if<SceneError>(&scene)) {
    ReportStartupProblem(OneLine(error->Describe()), HasDisplay());
    return 2;
  }
  // Checked before the window exists, and so before its worker can start a trace of the scene.
  if (auto problem = MemoryProblem(std::get<Scene>(scene), AvailableMemoryBytes())) {
    ReportStartupProblem(OneLine(path + ": " + *problem), HasDisplay());
    return 2;
  }
  // Qt ends the process when it cannot start a platform, so a missing display is reported here
  // instead. A bad scene has already given status 2 by now, even without a display.
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "fieldview: no display: set DISPLAY to an X server or WAYLAND_DISPLAY to a "
                 "Wayland compositor to show the window\n");
    return 1;
  }

  std::string argv0 = "fieldview";
  // Qt sees only a program name, so it takes no options of its own from the user's line.
  // QApplication keeps using qt_argc and qt_argv, which must outlive app.
  char* qt_argv[] = {argv0.data(), nullptr};
  int qt_argc = 1;
  QApplication app(qt_argc, qt_argv);
  // The two names decide where QSettings keeps its values, so they are set before MainWindow reads
  // them.
  QApplication::setApplicationName(QStringLiteral("fieldview"));
  QApplication::setOrganizationName(QStringLiteral("fieldlines"));
  QApplication::setStyle(QStringLiteral("Fusion"));
  try {
    // Declared after app and within the try, the window is destroyed before the QApplication, as
    // widgets must be.
    MainWindow window(QString::fromStdString(path), std::get<Scene>(scene),
                      QString::fromStdString(PresetFolder(executable)), line.fly);
    window.show();
    return app.exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fieldview: %s\n", OneLine(e.what()).c_str());
    return 1;
  }
}
