#pragma once
// The explorer's window: the picture in the central area, the settings panel beside it, the
// status bar below, the menus, and the tick that flies the camera once per display refresh,
// hands the explorer's trace orders to the rebuild worker, gives it the finished ones, and
// shows a frame when the explorer drew one. What is shown and how the camera moves is the
// explorer's (explorer/explorer.h); the window turns Qt's events into its inputs.

#include <QMainWindow>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "explorer/explorer.h"
#include "fieldview/file_watch.h"
#include "fieldview/flight_recorder.h"
#include "fieldview/look_pointer.h"
#include "fieldview/rebuild_worker.h"
#include "scene/scene_file.h"

class DisplaySession;
class FrameClock;
class PicturePane;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class ScenePanel;
class ChargeTable;

class MainWindow final : public QMainWindow {
 public:
  // Opens the scene read from path (already checked by the caller). presets: the folder of
  // the preset scenes (may be empty). fly: flying from the start, not orbiting.
  MainWindow(const QString& path, const Scene& setup, const QString& presets, bool fly = false);
  ~MainWindow() override;

  // For tests: the frame clock.
  FrameClock* Clock();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildMenus(const QString& presets);
  // An action of the menus; its keys are the explorer's table's for command.
  QAction* AddAction(QMenu* menu, const QString& text, Command command, std::function<void()> run);
  void FillRecent();

  // Scenes.
  void OpenFile(const QString& path);
  void Adopt(const QString& path, const Scene& setup, bool live);
  void FileChanged(const QByteArray& bytes);

  // The view.
  void Tick();
  void Redraw();  // the next tick draws anew
  bool DrawIfChanged();
  void RunView(Command command);  // one of the explorer's commands, then what it changed
  void SetSetting(SettingId id, double value);
  void SettingsChanged();  // the panel, the menus' checks and the status follow the explorer
  void UpdateStatus();
  void UpdateProbe();   // the field under the pointer in the status bar
  void EditsChanged();  // the table of charges and the undo items follow the explorer
  void Said(const std::string& refusal);  // a refused edit's message, or none
  // Before edits not saved would go: true when they may (saved, or let go); what is the
  // command that would lose them.
  bool KeepEdits(const QString& what);
  bool ReloadOverEdits();  // the file changed on disk: true to reload it
  void SaveScene(bool ask);
  void UpdateCapture();
  void UpdateHint();
  void EndChord();

  // Commands.
  void SavePicture();
  ImageBuffer PictureOfSize(int32_t w, int32_t h);
  void ExportPoints();
  void ToggleRecording();
  void CopyView();
  void CopyPicture();

  // The links, the pointer, the picture's presenter and the clock (platform/qt/display_session.h).
  std::unique_ptr<DisplaySession> session_;
  std::unique_ptr<LookPointer> pointer_;  // over the session's pointer
  PicturePane* pane_ = nullptr;
  ScenePanel* panel_ = nullptr;
  ChargeTable* charges_ = nullptr;
  QAction* undo_action_ = nullptr;
  QAction* redo_action_ = nullptr;
  QLabel* mode_text_ = nullptr;
  QLabel* camera_text_ = nullptr;
  QLabel* scene_text_ = nullptr;
  QLabel* rebuild_text_ = nullptr;
  QLabel* speed_text_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  QAction* renderer_actions_[4] = {};
  QAction* anaglyph_action_ = nullptr;
  QAction* swap_action_ = nullptr;
  QAction* colour_action_ = nullptr;
  QAction* fly_action_ = nullptr;
  QAction* record_action_ = nullptr;

  QString path_;          // the scene file, absolute
  std::string original_;  // its text as read: a save rewrites only what changed
  bool preset_ = false;   // a preset of the installation: a save asks where
  QString presets_;       // the presets' folder
  FileWatch watch_;
  RebuildWorker worker_;
  Explorer explorer_{true};     // the worker makes both colourings
  double pixels_per_unit_ = 0;  // at a device pixel ratio of 1

  bool active_ = false;         // the window is active and not minimised
  int dialogs_open_ = 0;        // dialogs of the window open now: the pointer is free then
  bool panel_problem_ = false;  // the message bar says why a setting was refused
  size_t chord_rows_ = 0;       // rows of a recorded flight when a chord may have begun

  // While a dialog of the window is open the pointer is free and nothing flies; the
  // flight's mode is as before once it closes.
  class DialogPause {
   public:
    explicit DialogPause(MainWindow& window);
    ~DialogPause();
    DialogPause(const DialogPause&) = delete;
    DialogPause& operator=(const DialogPause&) = delete;

   private:
    MainWindow& window_;
  };

  FlightRecorder recorder_;
  std::chrono::steady_clock::time_point record_start_;
};
