#include "fieldview/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QWindow>
#include <cstring>

#include "base/processors.h"
#include "fieldview/about_dialog.h"
#include "fieldview/keys_dialog.h"
#include "fieldview/picture_pane.h"
#include "fieldview/scene_panel.h"
#include "fieldview/scene_paths.h"
#include "fieldview/status_bar.h"
#include "fieldview/status_text.h"
#include "platform/qt/display_session.h"
#include "platform/qt/frame_clock.h"
#include "program_table/start_state.h"
#include "request/plane_view.h"
#include "request/trace_request.h"
#include "scene/scene_names.h"

namespace {

constexpr int kRecentFiles = 8;
constexpr int kProgressSteps = 1000;

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

MainWindow::MainWindow(const QString& path, const Scene& setup, const QString& presets) {
  setAcceptDrops(true);
  session_ = std::make_unique<DisplaySession>(
      "fieldview", [this] { return &pane_->Picture(); },
      [this] { return pane_->Picture().screen(); });
  render_state_.Threads = UsableProcessors();  // big clouds drawn on every core
  pixels_per_unit_ = DefaultPixelsPerUnit();

  pane_ = new PicturePane(this, *session_);
  pointer_ = std::make_unique<LookPointer>(session_->Pointer());
  setCentralWidget(pane_);
  pane_->SurfaceChanged = [this] {
    flight_.camera.PixelsPerUnit = pixels_per_unit_ * pane_->Picture().devicePixelRatio();
    CameraUpdate(flight_.camera);
    Redraw();
  };
  pane_->MouseDown = [this](int32_t, float x, float y) {
    const Image image = pane_->Surface();
    PressPicture(drag_, image.w, image.h, flight_.camera, x, y);
  };
  pane_->MouseMove = [this](int32_t buttons, float x, float y) {
    const DragAction action = DragPicture(drag_, flight_.camera, DragButtonOf(buttons), x, y,
                                          pane_->Picture().devicePixelRatio());
    if (action != DragAction::Moved) return;
    DrawIfChanged();
    MarkPress(pane_->Surface(), drag_.DownX, drag_.DownY);
    shown_plain_ = false;
    pane_->Show();
  };
  pane_->MouseUp = [this](int32_t, float, float) { Redraw(); };
  pane_->Wheel = [this](int steps) {
    for (; steps > 0; --steps) flight_.ChangeSpeed(+1);
    for (; steps < 0; ++steps) flight_.ChangeSpeed(-1);
    UpdateStatus();
  };

  panel_ = new ScenePanel(this);
  auto* dock = new QDockWidget(tr("Settings"), this);
  dock->setObjectName("settings");
  dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  dock->setWidget(panel_);
  addDockWidget(Qt::RightDockWidgetArea, dock);
  panel_->FieldChanged = [this] { StartRebuild(); };
  panel_->ViewChanged = [this] {
    look_.eyeDistance = panel_->Values().eyeDistance;
    flight_.camera.ViewDistance = panel_->Values().viewDistance;
    CameraUpdate(flight_.camera);
    Redraw();
  };

  const StatusWidgets status = AddStatusWidgets(*statusBar(), kProgressSteps);
  camera_text_ = status.camera;
  scene_text_ = status.scene;
  rebuild_text_ = status.rebuild;
  speed_text_ = status.speed;
  progress_ = status.progress;

  BuildMenus(presets);
  watch_.Changed = [this](const QByteArray& bytes) { FileChanged(bytes); };

  // The size it had last, or 1280 x 800, within the monitor's free area.
  QSettings settings;
  QSize size = settings.value("window/size", QSize(1280, 800)).toSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size);

  winId();  // the native window exists from now on: its keys are watched, the clock follows it
  windowHandle()->installEventFilter(this);
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                   [this](Qt::ApplicationState) { UpdateCapture(); });
  FrameClock& clock = session_->MakeClock(*this, [this] { Tick(); });

  Adopt(path, setup, false);
  pane_->Picture().setFocus();
  clock.Start();
}

// Mouse-look's pointer goes before the session's, the session before the pane's picture.
MainWindow::~MainWindow() {
  if (QWindow* handle = windowHandle()) handle->removeEventFilter(this);
  pointer_.reset();
  session_->Close();
  delete pane_;
  pane_ = nullptr;
}

FrameClock* MainWindow::Clock() { return session_->Clock(); }

QAction* MainWindow::AddAction(QMenu* menu, const QString& text, const QKeySequence& keys,
                               std::function<void()> run) {
  QAction* action = menu->addAction(text);
  if (!keys.isEmpty()) action->setShortcut(keys);
  QObject::connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
    EndChord();
    run();
  });
  return action;
}

void MainWindow::BuildMenus(const QString& presets) {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  AddAction(file, tr("&Open…"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
    const DialogPause pause(*this);
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open scene"), QFileInfo(path_).absolutePath(), tr("Scenes (*.toml)"), nullptr,
        QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty()) OpenFile(path);
  });
  recent_menu_ = file->addMenu(tr("Open &recent"));
  AddAction(file, tr("&Reload"), QKeySequence(Qt::Key_F5), [this] {
    const SceneResult result = ReadSceneFile(path_.toStdString());
    if (const auto* error = std::get_if<SceneError>(&result)) {
      pane_->SetMessage(FromStd(error->Describe()));
      return;
    }
    pane_->SetMessage({});
    Adopt(path_, std::get<Scene>(result), true);
  });
  file->addSeparator();
  AddAction(file, tr("&Save picture…"), QKeySequence(Qt::CTRL | Qt::Key_S),
            [this] { SavePicture(); });
  AddAction(file, tr("&Export points…"), QKeySequence(Qt::CTRL | Qt::Key_E),
            [this] { ExportPoints(); });
  record_action_ = AddAction(file, tr("Record &flight"), QKeySequence(Qt::CTRL | Qt::Key_R),
                             [this] { ToggleRecording(); });
  record_action_->setCheckable(true);
  file->addSeparator();
  AddAction(file, tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  AddAction(edit, tr("&Copy view as command"), QKeySequence(Qt::CTRL | Qt::Key_C),
            [this] { CopyView(); });
  AddAction(edit, tr("Copy &picture"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
            [this] { CopyPicture(); });

  QMenu* view = menuBar()->addMenu(tr("&View"));
  auto* renderers = new QActionGroup(this);
  for (int k = 0; k < kRendererCount; ++k) {
    const std::string_view title = kRendererTitles[k];
    const QString text = QString::fromUtf8(title.data(), qsizetype(title.size()));
    QAction* action = AddAction(view, text, QKeySequence(Qt::Key_1 + k), [this, k] {
      look_.renderer = kRenderers[k].second;
      ++looks_;
    });
    action->setCheckable(true);
    renderers->addAction(action);
    renderer_actions_[k] = action;
  }
  view->addSeparator();
  anaglyph_action_ = AddAction(view, tr("&Anaglyph"), QKeySequence(Qt::Key_A), [this] {
    look_.anaglyph = anaglyph_action_->isChecked();
    ++looks_;
  });
  anaglyph_action_->setCheckable(true);
  swap_action_ = AddAction(view, tr("S&wap eyes"), QKeySequence(), [this] {
    look_.swapEyes = swap_action_->isChecked();
    ++looks_;
  });
  swap_action_->setCheckable(true);
  colour_action_ = AddAction(view, tr("&Colour by strength"), QKeySequence(Qt::Key_C), [this] {
    colour_ = colour_action_->isChecked() ? LineColouring::Strength : LineColouring::Charges;
    ++looks_;
    UpdateStatus();
  });
  colour_action_->setCheckable(true);
  view->addSeparator();
  AddAction(view, tr("&Reset camera"), QKeySequence(Qt::Key_Home), [this] { ResetCamera(); });
  AddAction(view, tr("Speed &up"), QKeySequence(Qt::Key_Plus), [this] {
    flight_.ChangeSpeed(+1);
    UpdateStatus();
  })->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
  AddAction(view, tr("Speed &down"), QKeySequence(Qt::Key_Minus), [this] {
    flight_.ChangeSpeed(-1);
    UpdateStatus();
  });
  AddAction(view, tr("&Full screen"), QKeySequence(Qt::Key_F11), [this] {
    if (isFullScreen())
      showNormal();
    else
      showFullScreen();
  });

  QMenu* scene = menuBar()->addMenu(tr("&Scene"));
  // Each preset by the name its file gives it.
  for (const std::string& preset : PresetFiles(presets.toStdString())) {
    const QString file_path = FromStd(preset);
    const SceneResult read = ReadSceneFile(preset);
    const QString title = std::holds_alternative<Scene>(read)
                              ? FromStd(std::get<Scene>(read).name)
                              : QFileInfo(file_path).completeBaseName();
    AddAction(scene, title, QKeySequence(), [this, file_path] { OpenFile(file_path); });
  }

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  AddAction(help, tr("&Keys…"), QKeySequence(Qt::Key_F1), [this] {
    const DialogPause pause(*this);
    ShowKeysDialog(this);
  });
  AddAction(help, tr("&About fieldview"), QKeySequence(), [this] {
    const DialogPause pause(*this);
    ShowAboutDialog(this);
  });
  FillRecent();
}

void MainWindow::FillRecent() {
  recent_menu_->clear();
  const QStringList recent = QSettings().value("recent").toStringList();
  for (const QString& path : recent)
    AddAction(recent_menu_, path, QKeySequence(), [this, path] { OpenFile(path); });
  recent_menu_->setEnabled(!recent.isEmpty());
}

// Scenes.

void MainWindow::OpenFile(const QString& path) {
  const SceneResult result = ReadSceneFile(path.toStdString());
  if (const auto* error = std::get_if<SceneError>(&result)) {
    pane_->SetMessage(FromStd(error->Describe()));
    return;
  }
  pane_->SetMessage({});
  Adopt(path, std::get<Scene>(result), false);
}

void MainWindow::Adopt(const QString& path, const Scene& setup, bool live) {
  path_ = QFileInfo(path).absoluteFilePath();
  setup_ = setup;
  PanelValues values = panel_->Values();
  values.step = setup.field.step;
  values.power = setup.field.power;
  values.lines = setup.field.lines;
  if (!live) {
    values.viewDistance = setup.view.viewDistance.value_or(DefaultSceneViewDistance());
    values.eyeDistance = setup.view.eyeDistance.value_or(DefaultSceneEyeDistance());
    look_.anaglyph = setup.view.anaglyph;
    look_.renderer = setup.view.renderer;
    colour_ = setup.field.colour;
    for (int k = 0; k < kRendererCount; ++k)
      renderer_actions_[k]->setChecked(kRenderers[k].second == look_.renderer);
    anaglyph_action_->setChecked(look_.anaglyph);
    colour_action_->setChecked(colour_ == LineColouring::Strength);
    watch_.Watch(path_);
    QSettings settings;
    QStringList recent = settings.value("recent").toStringList();
    recent.removeAll(path_);
    recent.prepend(path_);
    while (recent.size() > kRecentFiles) recent.removeLast();
    settings.setValue("recent", recent);
    FillRecent();
    // The scene's name and its file's, which tell two scenes of one name apart.
    setWindowTitle(FromStd(setup.name) + QStringLiteral(" (") + QFileInfo(path_).fileName() +
                   QStringLiteral(") — fieldview"));
  }
  panel_->SetValues(values);
  look_.eyeDistance = values.eyeDistance;
  if (!live) {
    frame_plane_ = FramesPlane();  // square-on once the new scene's lines are traced
    ResetCamera();
  } else {
    flight_.camera.ViewDistance = values.viewDistance;
    CameraUpdate(flight_.camera);
  }
  ++looks_;
  StartRebuild();
}

void MainWindow::FileChanged(const QByteArray& bytes) {
  const SceneResult result =
      ParseSceneText(std::string_view(bytes.constData(), size_t(bytes.size())), path_.toStdString(),
                     ReadChargeFileText);
  if (const auto* error = std::get_if<SceneError>(&result)) {
    pane_->SetMessage(FromStd(error->Describe()));
    return;
  }
  pane_->SetMessage({});
  Adopt(path_, std::get<Scene>(result), true);
}

void MainWindow::StartRebuild() {
  Scene setup = setup_;
  setup.field.step = panel_->Values().step;
  setup.field.power = panel_->Values().power;
  setup.field.lines = panel_->Values().lines;
  // The panel's values obey the rules of the file's.
  if (const std::optional<std::string> problem = SceneProblem(setup)) {
    pane_->SetMessage(FromStd(*problem));
    panel_problem_ = true;
    return;
  }
  if (panel_problem_) pane_->SetMessage({});
  panel_problem_ = false;
  worker_.Start(setup, path_.toStdString());
  progress_->setValue(0);
  progress_->show();
}

// The view.

void MainWindow::Tick() {
  if (std::unique_ptr<Rebuild> built = worker_.TakeFinished()) {
    scene_ = std::move(built);
    ++looks_;
    if (frame_plane_) FramePlane();
    UpdateStatus();
  }
  if (worker_.Busy()) {
    progress_->setValue(int(worker_.Progress() * kProgressSteps));
    progress_->show();
  } else if (progress_->isVisible()) {
    progress_->hide();
  }

  const Travel travel = pointer_->Read(pane_->Picture());
  const uint32_t held = active_ ? held_ & ~chord_held_ : 0;
  // Behind an open dialog the travel read is dropped and nothing flies.
  if (dialogs_open_ == 0)
    FlyTick(flight_, travel.dx, travel.dy, pane_->Picture().devicePixelRatio(), held);
  if (recorder_.Recording())
    recorder_.Add(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - record_start_).count(),
        flight_.camera);
  DrawIfChanged();
  UpdateHint();
}

// The pointer lock's hint over the picture, on Wayland (platform/wayland/lock_notice.h).
void MainWindow::UpdateHint() { session_->UpdateHint(); }

void MainWindow::Redraw() { shown_plain_ = false; }

ViewDescription MainWindow::Description() const {
  ViewDescription d;
  const Image surface = pane_->Surface();
  d.scene = scene_ ? scene_->source : path_.toStdString();
  d.width = surface.w;
  d.height = surface.h;
  d.pos = flight_.camera.Position;
  d.forward = flight_.camera.Forward;
  d.up = flight_.camera.Up;
  d.viewDistance = flight_.camera.ViewDistance;
  d.pixelsPerUnit = flight_.camera.PixelsPerUnit;
  const FieldSettings& field = scene_ ? scene_->scene.field : setup_.field;
  d.step = field.step;
  d.power = field.power;
  d.lines = field.lines;
  d.renderer = look_.renderer;
  d.anaglyph = look_.anaglyph;
  d.swapEyes = look_.swapEyes;
  d.eyeDistance = look_.eyeDistance;
  d.colour = colour_;
  return d;
}

const PointArray& MainWindow::ShownPoints() const {
  return colour_ == LineColouring::Strength ? scene_->strengthPoints : scene_->trace.points;
}

// Draws and shows a frame unless the one on the screen is the same.
bool MainWindow::DrawIfChanged() {
  const Image surface = pane_->Surface();
  if (surface.pixels == nullptr) return false;
  const ViewCamera& flown = flight_.camera;
  const ViewCamera camera = CommandCamera(flown.Position, flown.Forward, flown.Up,
                                          flown.ViewDistance, flown.PixelsPerUnit);
  const FrameKey key{camera, looks_, look_.eyeDistance, pane_->SurfaceId(), surface.w, surface.h};
  if (shown_plain_ && SameFrame(key, shown_)) return false;
  if (scene_ && AsksForTeachingPicture(scene_->scene)) {
    DrawTeachingPicture(surface, ShownTrace(), Contours(surface.w, surface.h),
                        scene_->scene.charges, camera, look_, Teaching(), render_state_,
                        teaching_scratch_);
  } else if (scene_) {
    DrawScenePicture(surface, ShownPoints(), scene_->scene.charges, camera, look_, render_state_);
  } else {
    std::memset(static_cast<void*>(surface.pixels), 0,
                size_t(surface.stride) * size_t(surface.h) * sizeof(RGBQUAD));
  }
  shown_ = key;
  shown_plain_ = true;
  pane_->Show();
  camera_text_->setText(FromStd(CameraText(flight_.camera)));
  return true;
}

void MainWindow::UpdateStatus() {
  camera_text_->setText(FromStd(CameraText(flight_.camera)));
  if (scene_) {
    scene_text_->setText(FromStd(SceneText(scene_->trace)));
    rebuild_text_->setText(FromStd(RebuildText(scene_->seconds, scene_->threads)));
  }
  const FrameClock* clock = session_->Clock();
  const double rate = 1e9 / double(clock != nullptr ? clock->Period().count() : 16666667);
  speed_text_->setText(FromStd(SpeedText(flight_.Step(), rate)));
}

const Trace& MainWindow::ShownTrace() {
  if (colour_ != LineColouring::Strength) return scene_->trace;
  if (shown_trace_of_ != scene_->generation) {
    shown_trace_ = scene_->trace;
    shown_trace_.points = scene_->strengthPoints;
    shown_trace_of_ = scene_->generation;
  }
  return shown_trace_;
}

const std::vector<Equipotential>& MainWindow::Contours(int32_t w, int32_t h) {
  if (!scene_ || scene_->scene.field.equipotentials <= 0) {
    contours_.clear();
    contours_of_ = 0;
  } else if (contours_of_ != scene_->generation || contours_w_ != w || contours_h_ != h) {
    // The square the contours cover follows the picture, as the tool's does.
    contours_ =
        TraceEquipotentials(scene_->scene, ContourSquareOf(scene_->scene, scene_->trace, w, h));
    contours_of_ = scene_->generation;
    contours_w_ = w;
    contours_h_ = h;
  }
  return contours_;
}

TeachingStyle MainWindow::Teaching() {
  TeachingStyle teaching = TeachingStyleOf(scene_->scene, colour_);
  if (teaching.colourBar && teaching.strengthColours)
    StrengthRange(ShownTrace(), teaching.strengthLow, teaching.strengthHigh);
  return teaching;
}

bool MainWindow::FramesPlane() const {
  return setup_.field.seeding == Seeding::Plane && !setup_.view.placed;
}

void MainWindow::FramePlane() {
  const Image surface = pane_->Surface();
  if (!scene_ || surface.pixels == nullptr) return;
  FramePlaneCamera(scene_->scene, scene_->trace, surface.w, surface.h, flight_.camera);
  frame_plane_ = false;
}

void MainWindow::ResetCamera() {
  ViewCamera camera;
  camera.Position = setup_.view.pos;
  camera.Forward = setup_.view.forward;
  camera.Up = setup_.view.up;
  camera.ViewDistance = panel_->Values().viewDistance;
  camera.PixelsPerUnit = pixels_per_unit_ * pane_->Picture().devicePixelRatio();
  CameraUpdate(camera);
  flight_.camera = camera;
  // A plane scene's start view is square-on, from the traced lines of the scene shown.
  if (FramesPlane() && !frame_plane_) FramePlane();
  UpdateStatus();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QSettings settings;
  if (!isFullScreen() && !isMaximized()) settings.setValue("window/size", size());
  pointer_->Hold(false);
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".toml"))) {
      event->acceptProposedAction();
      return;
    }
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".toml"))) {
      OpenFile(url.toLocalFile());
      event->acceptProposedAction();
      return;
    }
  }
}
