#pragma once
// The explorer's window: the picture in the central area, the settings panel beside it, the
// status bar below, the menus, and the tick that flies the camera once per display refresh,
// swaps in finished rebuilds and draws a frame when it would differ from the one shown.

#include <QMainWindow>
#include <QString>
#include <chrono>
#include <memory>
#include <string>

#include "fieldview/file_watch.h"
#include "fieldview/flight.h"
#include "fieldview/flight_recorder.h"
#include "fieldview/look_pointer.h"
#include "fieldview/rebuild_worker.h"
#include "flight/drag.h"
#include "flight/flight.h"
#include "flight/frame_key.h"
#include "raster/renderer.h"
#include "raster/scene_picture.h"
#include "raster/teaching_picture.h"
#include "request/view_command.h"
#include "scene/contours.h"
#include "scene/scene_file.h"
#include "scene/scene_names.h"
#include "scene/scene_trace.h"

class DisplaySession;
class FrameClock;
class PicturePane;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class ScenePanel;

class MainWindow final : public QMainWindow {
 public:
  // Opens the scene read from path (already checked by the caller). presets: the folder of
  // the preset scenes (may be empty).
  MainWindow(const QString& path, const Scene& setup, const QString& presets);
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
  QAction* AddAction(QMenu* menu, const QString& text, const QKeySequence& keys,
                     std::function<void()> run);
  void FillRecent();

  // Scenes.
  void OpenFile(const QString& path);
  void Adopt(const QString& path, const Scene& setup, bool live);
  void FileChanged(const QByteArray& bytes);
  void StartRebuild();

  // The view.
  void Tick();
  void Redraw();  // the next tick draws anew
  bool DrawIfChanged();
  ViewDescription Description() const;
  const PointArray& ShownPoints() const;
  // The picture for handing out, where the scene asks for more than the cloud (arrows,
  // paper, equipotentials): the traced scene in the colours shown, and the contours for a
  // picture of w x h.
  const Trace& ShownTrace();
  const std::vector<Equipotential>& Contours(int32_t w, int32_t h);
  TeachingStyle Teaching();
  // A plane scene without a placed view: the camera square-on to it, from the traced lines.
  bool FramesPlane() const;
  void FramePlane();
  void UpdateStatus();
  void UpdateCapture();
  void UpdateHint();
  void TogglePause();
  void ResetCamera();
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
  QLabel* camera_text_ = nullptr;
  QLabel* scene_text_ = nullptr;
  QLabel* rebuild_text_ = nullptr;
  QLabel* speed_text_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  QAction* renderer_actions_[kRendererCount] = {};
  QAction* anaglyph_action_ = nullptr;
  QAction* swap_action_ = nullptr;
  QAction* colour_action_ = nullptr;
  QAction* record_action_ = nullptr;

  QString path_;  // the scene file, absolute
  Scene setup_;   // as the file gives it; the panel's values are written over its field
  FileWatch watch_;
  RebuildWorker worker_;
  std::unique_ptr<Rebuild> scene_;  // the scene shown; null until the first rebuild ends
  ScenePictureStyle look_;
  LineColouring colour_ = LineColouring::Charges;
  double pixels_per_unit_ = 0;  // at a device pixel ratio of 1

  Flight flight_;
  DragState drag_;
  uint32_t held_ = 0;        // movement keys held, a mask of MoveBit
  uint32_t chord_held_ = 0;  // keys held since Ctrl or Shift went down alone
  ViewCamera chord_camera_;  // the camera when they went down
  size_t chord_rows_ = 0;    // rows of a recorded flight then
  bool chord_open_ = false;
  bool active_ = false;         // the window is active and not minimised
  int dialogs_open_ = 0;        // dialogs of the window open now: the pointer is free then
  bool panel_problem_ = false;  // the message bar says why the panel's values cannot be traced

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

  RenderState render_state_;
  Trace shown_trace_;            // the trace in the colours by strength, for the teaching picture
  uint64_t shown_trace_of_ = 0;  // the generation of the rebuild it was made of; 0: none
  std::vector<Equipotential> contours_;
  uint64_t contours_of_ = 0;  // the same for the contours
  int32_t contours_w_ = 0, contours_h_ = 0;
  ImageBuffer teaching_scratch_;
  bool frame_plane_ = false;  // the next rebuild that ends frames the plane square-on
  FrameKey shown_;
  bool shown_plain_ = false;  // the picture on the screen is shown_ (no press marker over it)
  uint64_t looks_ = 0;        // changes of what is drawn other than the camera
  FlightRecorder recorder_;
  std::chrono::steady_clock::time_point record_start_;
};
