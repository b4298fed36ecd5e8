/*
 * Ties the explorer, which holds the view's state and draws the frames, to the window's widgets.
 * Callbacks from the picture, the panel, the charges' table and the menus change the explorer
 * first; the widgets are then refreshed from it, so they hold no state of their own that could
 * drift. Tick, run by the session's frame clock, hands trace orders to the worker and finished
 * traces back, feeds in the pointer's travel and shows a new frame. Scenes enter through Adopt,
 * whether opened, reloaded or changed on disk.
 */
#include "fieldview/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QWindow>

#include "base/processors.h"
#include "fieldview/about_dialog.h"
#include "fieldview/charge_table.h"
#include "fieldview/keys_dialog.h"
#include "fieldview/picture_pane.h"
#include "fieldview/scene_panel.h"
#include "fieldview/scene_paths.h"
#include "fieldview/status_bar.h"
#include "platform/qt/display_session.h"
#include "platform/qt/frame_clock.h"
#include "program_table/start_state.h"
#include "scene/scene_names.h"

namespace {

// The most paths the Open recent menu keeps; Adopt drops the oldest beyond it.
constexpr int kRecentFiles = 8;
// The progress bar counts in integers, so the worker's fraction is scaled: 0.25 shows as 250 of
// 1000.
constexpr int kProgressSteps = 1000;

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

// The key sequences of command in the explorer's table.
QList<QKeySequence> KeysOf(Command command) {
  QList<QKeySequence> keys;
  for (const KeyAction& action : KeyActions()) {
    // Command::None stands for no command, so asking for it gives no keys even if rows of the
    // table carry it.
    if (action.command != command || command == Command::None || (action.where & kInWindow) == 0)
      continue;
    // A comma and a space part alternatives: a row with F5, Ctrl+L would give two shortcuts, not
    // one of two strokes.
    for (const QString& one :
         QString::fromUtf8(action.keys.data(), qsizetype(action.keys.size())).split(", "))
      if (!one.isEmpty()) keys.push_back(QKeySequence::fromString(one, QKeySequence::PortableText));
  }
  return keys;
}

}  // namespace

MainWindow::MainWindow(const QString& path, const Scene& setup, const QString& presets, bool fly) {
  setAcceptDrops(true);
  // The session is made before the pane, which takes it by reference. Both functions read pane_
  // only when called, so they must not be called until the pane is set below.
  session_ = std::make_unique<DisplaySession>(
      "fieldview", [this] { return &pane_->Picture(); },
      [this] { return pane_->Picture().screen(); });
  explorer_.SetDrawThreads(UsableProcessors());  // big clouds drawn on every core
  pixels_per_unit_ = DefaultPixelsPerUnit();

  pane_ = new PicturePane(this, *session_);
  // Refers to the session's pointer device, so it has to be destroyed before the session.
  pointer_ = std::make_unique<LookPointer>(session_->Pointer());
  setCentralWidget(pane_);
  pane_->SurfaceChanged = [this] {
    const Image surface = pane_->Surface();
    // The scale grows with the device pixel ratio: at a ratio of 2 a unit covers twice as many
    // pixels of the surface.
    explorer_.Resize(surface.w, surface.h, pixels_per_unit_ * pane_->Picture().devicePixelRatio());
    Redraw();
  };
  pane_->MouseDown = [this](int32_t buttons, float x, float y) {
    explorer_.Press(buttons, x, y);
    EditsChanged();
  };
  pane_->MouseUp = [this](int32_t, float, float) {
    explorer_.Release();
    EditsChanged();
  };
  pane_->Hover = [this](float x, float y) {
    explorer_.Hover(x, y);
    UpdateProbe();
  };
  pane_->HoverOut = [this] {
    explorer_.HoverOut();
    UpdateProbe();
  };
  // Draws at once instead of waiting for the next Tick, as the wheel and a double click do.
  pane_->MouseMove = [this](int32_t buttons, float x, float y) {
    explorer_.Drag(buttons, x, y, pane_->Picture().devicePixelRatio());
    DrawIfChanged();
  };
  pane_->Wheel = [this](int steps) {
    explorer_.Wheel(steps);
    DrawIfChanged();
    UpdateStatus();
  };
  pane_->DoubleClick = [this](float x, float y) {
    if (explorer_.CentreAt(x, y)) DrawIfChanged();
  };

  panel_ = new ScenePanel(this);
  auto* dock = new QDockWidget(tr("Settings"), this);
  dock->setObjectName("settings");
  // DockWidgetClosable is left out, so the dock has no close button.
  dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  // In a scroll area: the settings keep their height when the charges' table takes room.
  auto* scroll = new QScrollArea(dock);
  scroll->setWidget(panel_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dock->setWidget(scroll);
  addDockWidget(Qt::RightDockWidgetArea, dock);
  panel_->Changed = [this](SettingId id, double value) { SetSetting(id, value); };
  panel_->ResetAll = [this] {
    explorer_.ResetAll();
    SettingsChanged();
  };
  charges_ = new ChargeTable(this);
  auto* charges_dock = new QDockWidget(tr("Charges"), this);
  charges_dock->setObjectName("charges");
  charges_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  charges_dock->setWidget(charges_);
  addDockWidget(Qt::RightDockWidgetArea, charges_dock);
  // EditsChanged runs whether the explorer took the change or refused it.
  charges_->Changed = [this](int32_t index, const FieldCharge& charge) {
    Said(explorer_.ChangeCharge(index, charge));
    EditsChanged();
  };
  charges_->Selected = [this](int32_t index) {
    explorer_.Select(index);
    EditsChanged();
  };

  const StatusWidgets status = AddStatusWidgets(*statusBar(), kProgressSteps);
  mode_text_ = status.mode;
  camera_text_ = status.camera;
  scene_text_ = status.scene;
  rebuild_text_ = status.rebuild;
  speed_text_ = status.speed;
  progress_ = status.progress;

  // The menus must exist before Adopt, which refills recent_menu_ and, through SettingsChanged,
  // sets the actions' check marks.
  BuildMenus(presets);
  watch_.Changed = [this](const QByteArray& bytes) { FileChanged(bytes); };

  // The size it had last, or 1280 x 800, within the monitor's free area.
  QSettings settings;
  QSize size = settings.value("window/size", QSize(1280, 800)).toSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  // Each side is limited on its own: with a free area of 1280 x 720 the limit is 1152 x 648, and
  // 1280 x 800 becomes 1152 x 648.
  resize(size);

  winId();  // the native window exists from now on: its keys are watched, the clock follows it
  // windowHandle() is null until winId() has made the native window.
  windowHandle()->installEventFilter(this);
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                   [this](Qt::ApplicationState) { UpdateCapture(); });
  // Only made here and started at the very end, so that the first tick finds a scene adopted.
  FrameClock& clock = session_->MakeClock(*this, [this] { Tick(); });

  Adopt(path, setup, false);
  // After Adopt, so that the flight begins in the scene just opened.
  if (fly) RunView(Command::Fly);
  pane_->Picture().setFocus();
  clock.Start();
}

// Mouse-look's pointer goes before the session's, the session before the pane's picture.
MainWindow::~MainWindow() {
  // The native window lives on until the base class is destroyed; without this its late events
  // would reach a half-destroyed filter.
  if (QWindow* handle = windowHandle()) handle->removeEventFilter(this);
  pointer_.reset();
  session_->Close();
  // Left to Qt, the pane would go with the other children after this class's members, and so after
  // the session it was built on. Deleting it here also takes it off the parent's list, so it is
  // not deleted twice.
  delete pane_;
  pane_ = nullptr;
}

FrameClock* MainWindow::Clock() { return session_->Clock(); }

QAction* MainWindow::AddAction(QMenu* menu, const QString& text, Command command,
                               std::function<void()> run) {
  QAction* action = menu->addAction(text);
  // Command::None gives an empty list, and so an action without a shortcut.
  action->setShortcuts(KeysOf(command));
  QObject::connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
    // Comes first, so that the chord is over before the action changes anything.
    EndChord();
    run();
  });
  return action;
}

void MainWindow::BuildMenus(const QString& presets) {
  presets_ = presets;
  QMenu* file = menuBar()->addMenu(tr("&File"));
  AddAction(file, tr("&Open…"), Command::Open, [this] {
    // The pause lasts to the end of the lambda, so it still holds while OpenFile runs and perhaps
    // asks about edits.
    const DialogPause pause(*this);
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open scene"), QFileInfo(path_).absolutePath(), tr("Scenes (*.toml)"), nullptr,
        QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty()) OpenFile(path);
  });
  recent_menu_ = file->addMenu(tr("Open &recent"));
  AddAction(file, tr("&Reload"), Command::Reload, [this] {
    const SceneResult result = ReadSceneFile(path_.toStdString());
    if (const auto* error = std::get_if<SceneError>(&result)) {
      pane_->SetMessage(FromStd(error->Describe()));
      return;
    }
    pane_->SetMessage({});
    Adopt(path_, std::get<Scene>(result), true);
  });
  file->addSeparator();
  AddAction(file, tr("Save sce&ne"), Command::SaveScene, [this] { SaveScene(false); });
  AddAction(file, tr("Save scene &as…"), Command::SaveSceneAs, [this] { SaveScene(true); });
  AddAction(file, tr("&Save picture…"), Command::SavePicture, [this] { SavePicture(); });
  AddAction(file, tr("&Export points…"), Command::ExportPoints, [this] { ExportPoints(); });
  record_action_ =
      AddAction(file, tr("Record &flight"), Command::Record, [this] { ToggleRecording(); });
  record_action_->setCheckable(true);
  file->addSeparator();
  // Goes through close() so that closeEvent can ask about unsaved edits and store the window's
  // size.
  AddAction(file, tr("&Quit"), Command::Quit, [this] { close(); });

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  undo_action_ = AddAction(edit, tr("&Undo"), Command::Undo, [this] { RunView(Command::Undo); });
  redo_action_ = AddAction(edit, tr("&Redo"), Command::Redo, [this] { RunView(Command::Redo); });
  edit->addSeparator();
  AddAction(edit, tr("&Copy view as command"), Command::CopyCommand, [this] { CopyView(); });
  AddAction(edit, tr("Copy &picture"), Command::CopyPicture, [this] { CopyPicture(); });

  QMenu* charges = menuBar()->addMenu(tr("&Charges"));
  // QT_TR_NOOP only marks the texts for the translators; tr() looks each one up when its action is
  // made.
  const std::pair<const char*, Command> charge_commands[] = {
      {QT_TR_NOOP("&Place +1 under the pointer"), Command::Place},
      {QT_TR_NOOP("Place &-1 under the pointer"), Command::PlaceNegative},
      {QT_TR_NOOP("q &+1"), Command::ChargeUp},
      {QT_TR_NOOP("q &-1"), Command::ChargeDown},
      {QT_TR_NOOP("q +0.1"), Command::ChargeUpTenth},
      {QT_TR_NOOP("q -0.1"), Command::ChargeDownTenth},
      {QT_TR_NOOP("&Invert the sign"), Command::Invert},
      {QT_TR_NOOP("&Remove"), Command::Remove},
  };
  for (const auto& [text, command] : charge_commands)
    AddAction(charges, tr(text), command, [this, command = command] { RunView(command); });

  QMenu* view = menuBar()->addMenu(tr("&View"));
  fly_action_ = AddAction(view, tr("&Fly"), Command::Fly, [this] {
    // Decides by the explorer's mode, not by the check mark, which Qt has already flipped when the
    // action runs.
    RunView(explorer_.Mode() == CameraMode::Fly ? Command::Leave : Command::Fly);
  });
  fly_action_->setCheckable(true);
  AddAction(view, tr("Frame the &scene"), Command::Frame, [this] { RunView(Command::Frame); });
  AddAction(view, tr("&Start view"), Command::Home, [this] { RunView(Command::Home); });
  view->addSeparator();
  // The group is exclusive, so checking one renderer clears the one before.
  auto* renderers = new QActionGroup(this);
  for (int k = 0; k < kRendererCount; ++k) {
    const std::string_view title = kRendererTitles[k];
    const QString text = QString::fromUtf8(title.data(), qsizetype(title.size()));
    // Relies on the renderer commands having consecutive values in the order of kRendererTitles: k
    // = 2 gives the value of Renderer1 plus 2.
    const Command command = Command(int32_t(Command::Renderer1) + k);
    QAction* action = AddAction(view, text, command, [this, command] { RunView(command); });
    action->setCheckable(true);
    renderers->addAction(action);
    renderer_actions_[k] = action;
  }
  view->addSeparator();
  anaglyph_action_ =
      AddAction(view, tr("&Anaglyph"), Command::Anaglyph, [this] { RunView(Command::Anaglyph); });
  anaglyph_action_->setCheckable(true);
  swap_action_ = AddAction(view, tr("S&wap eyes"), Command::None, [this] {
    // Qt flips a checkable action before it emits triggered, so isChecked() is already the wanted
    // state.
    SetSetting(SettingId::SwapEyes, swap_action_->isChecked() ? 1 : 0);
  });
  swap_action_->setCheckable(true);
  colour_action_ = AddAction(view, tr("&Colour by strength"), Command::Colour,
                             [this] { RunView(Command::Colour); });
  colour_action_->setCheckable(true);
  view->addSeparator();
  AddAction(view, tr("Speed &up"), Command::SpeedUp, [this] { RunView(Command::SpeedUp); });
  AddAction(view, tr("Speed &down"), Command::SpeedDown, [this] { RunView(Command::SpeedDown); });
  AddAction(view, tr("&Full screen"), Command::FullScreen, [this] {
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
    // A preset that cannot be read stays in the menu under its file's base name; choosing it shows
    // the error through OpenFile.
    const QString title = std::holds_alternative<Scene>(read)
                              ? FromStd(std::get<Scene>(read).name)
                              : QFileInfo(file_path).completeBaseName();
    AddAction(scene, title, Command::None, [this, file_path] { OpenFile(file_path); });
  }

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  AddAction(help, tr("&Keys…"), Command::Help, [this] {
    const DialogPause pause(*this);
    ShowKeysDialog(this);
  });
  AddAction(help, tr("&About fieldview"), Command::None, [this] {
    const DialogPause pause(*this);
    ShowAboutDialog(this);
  });
  FillRecent();
}

// Rebuilds the submenu from the stored list, newest first, and greys it out when the list is
// empty. It runs when the menus are built and again whenever Adopt changes the list.
void MainWindow::FillRecent() {
  recent_menu_->clear();
  const QStringList recent = QSettings().value("recent").toStringList();
  for (const QString& path : recent)
    AddAction(recent_menu_, path, Command::None, [this, path] { OpenFile(path); });
  recent_menu_->setEnabled(!recent.isEmpty());
}

// Scenes.

void MainWindow::OpenFile(const QString& path) {
  // Asked before the file is read: if the person backs out, nothing has changed. A file that
  // cannot be read or parsed leaves the present scene open and only sets the pane's message.
  if (!KeepEdits(tr("Open another scene"))) return;
  const SceneResult result = ReadSceneFile(path.toStdString());
  if (const auto* error = std::get_if<SceneError>(&result)) {
    pane_->SetMessage(FromStd(error->Describe()));
    return;
  }
  pane_->SetMessage({});
  Adopt(path, std::get<Scene>(result), false);
}

// A live change of the file (saved in place, F5) keeps the camera and the panel's settings;
// another file starts at its own.
void MainWindow::Adopt(const QString& path, const Scene& setup, bool live) {
  // One absolute form serves the watch, the recent list and the preset test, so a file opened by a
  // relative path is not listed twice.
  path_ = QFileInfo(path).absoluteFilePath();
  explorer_.Open(setup, path_.toStdString(), live);
  // A live change is of the same file, so its watch, title and place in the recent list stand.
  if (!live) {
    QFile file(path_);
    // The file's bytes as they were opened, or empty if it cannot be read now.
    original_ = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    preset_ = !presets_.isEmpty() &&
              path_.startsWith(QFileInfo(presets_).absoluteFilePath() + QLatin1Char('/'));
    // Takes the present bytes as seen, so opening a file is not reported as a change to it.
    watch_.Watch(path_);
    QSettings settings;
    QStringList recent = settings.value("recent").toStringList();
    // Removed before it is put in front, so a scene opened again moves up instead of appearing
    // twice. With eight others in the list the new path makes nine, and the last one is dropped.
    recent.removeAll(path_);
    recent.prepend(path_);
    while (recent.size() > kRecentFiles) recent.removeLast();
    settings.setValue("recent", recent);
    FillRecent();
    // The scene's name and its file's, which tell two scenes of one name apart.
    setWindowTitle(FromStd(setup.name) + QStringLiteral(" (") + QFileInfo(path_).fileName() +
                   QStringLiteral(") — fieldview"));
  }
  SettingsChanged();
  EditsChanged();
}

void MainWindow::FileChanged(const QByteArray& bytes) {
  // Parses the bytes the watch has read instead of reading the file again, so the scene and
  // original_ come from the same contents even if another save follows.
  const SceneResult result =
      ParseSceneText(std::string_view(bytes.constData(), size_t(bytes.size())), path_.toStdString(),
                     ReadChargeFileText);
  // A file saved half-edited leaves the last good scene in place; the next good save clears the
  // message.
  if (const auto* error = std::get_if<SceneError>(&result)) {
    pane_->SetMessage(FromStd(error->Describe()));
    return;
  }
  pane_->SetMessage({});
  // The file changed under edits not saved: the person says which stays.
  if (explorer_.Edited() && !ReloadOverEdits()) return;
  // Set only once the new contents are accepted: after a refusal original_ still holds the earlier
  // bytes.
  original_.assign(bytes.constData(), size_t(bytes.size()));
  Adopt(path_, std::get<Scene>(result), true);
}

// The view.

void MainWindow::SetSetting(SettingId id, double value) {
  Said(explorer_.Set(id, value));
  // Runs after a refusal too, which puts the panel back to the value the explorer holds.
  SettingsChanged();
}

void MainWindow::RunView(Command command) {
  // The common path of the menus' view and charge commands. The refusal is read straight after
  // Run, while it still belongs to this command, and the widgets are refreshed whether it was
  // refused or not.
  explorer_.Run(command);
  Said(explorer_.Refusal());
  EditsChanged();
  if (command == Command::Fly || command == Command::Leave) {
    // Back in flight the keys fly again, whatever control of the panel had them.
    if (explorer_.Mode() == CameraMode::Fly) pane_->Picture().setFocus();
    UpdateCapture();
  }
  SettingsChanged();
}

// Copies the explorer's state to the panel, the menus and the status bar. setChecked emits toggled
// but not triggered, so moving a check mark here does not run its command again.
void MainWindow::SettingsChanged() {
  panel_->Show(explorer_);
  const int renderer = int(explorer_.Setting(SettingId::Renderer).value);
  for (int k = 0; k < kRendererCount; ++k) renderer_actions_[k]->setChecked(k == renderer);
  anaglyph_action_->setChecked(explorer_.Setting(SettingId::Anaglyph).value != 0);
  const SettingState swap = explorer_.Setting(SettingId::SwapEyes);
  swap_action_->setChecked(swap.value != 0);
  // Greyed out while the explorer says the setting has no effect.
  swap_action_->setEnabled(swap.applies);
  colour_action_->setChecked(explorer_.Setting(SettingId::Colour).value != 0);
  fly_action_->setChecked(explorer_.Mode() == CameraMode::Fly);
  UpdateStatus();
}

void MainWindow::Tick() {
  // Empty unless a trace has finished since the last call. It is taken before a new order is
  // started, so a finished scene is handed over first.
  if (std::unique_ptr<TracedScene> built = worker_.TakeFinished()) {
    explorer_.TakeTrace(std::move(built));
    UpdateStatus();
  }
  if (std::optional<TraceOrder> order = explorer_.TakeOrder()) {
    // The generation goes to the worker along with the scene, so that a trace can be matched to
    // its order.
    worker_.Start(order->scene, order->source, order->generation);
    progress_->setValue(0);
    progress_->show();
  }
  if (worker_.Busy()) {
    progress_->setValue(int(worker_.Progress() * kProgressSteps));
    progress_->show();
  } else if (progress_->isVisible()) {
    progress_->hide();
  }

  // Read on each tick, even behind a dialog, so that travel does not pile up and swing the camera
  // when the dialog closes.
  const Travel travel = pointer_->Read(pane_->Picture());
  // Behind an open dialog the travel read is dropped and nothing flies.
  if (dialogs_open_ == 0 && active_)
    explorer_.Tick(travel.dx, travel.dy, pane_->Picture().devicePixelRatio());
  // Comes after the explorer's tick, so the row holds the camera as this tick left it. Rows are
  // added while nothing flies too, and a steady clock keeps their times from jumping when the
  // system's time is set.
  if (recorder_.Recording())
    recorder_.Add(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - record_start_).count(),
        explorer_.Camera());
  DrawIfChanged();
  UpdateHint();
}

// The pointer lock's hint over the picture, on Wayland (platform/wayland/lock_notice.h).
void MainWindow::UpdateHint() { session_->UpdateHint(); }

// Draws nothing itself: the explorer drops what it knows of the last frame, and the next
// DrawIfChanged, at the latest in the coming Tick, draws anew.
void MainWindow::Redraw() { explorer_.Forget(); }

// Shows a frame when the explorer drew one.
bool MainWindow::DrawIfChanged() {
  // With no new frame the picture and the camera's text stay as they are, so an idle tick costs
  // little.
  if (!explorer_.Draw(pane_->Surface(), pane_->SurfaceId())) return false;
  pane_->Show();
  camera_text_->setText(FromStd(explorer_.CameraText()));
  return true;
}

void MainWindow::UpdateStatus() {
  mode_text_->setText(FromStd(explorer_.ModeText()));
  camera_text_->setText(FromStd(explorer_.CameraText()));
  scene_text_->setText(FromStd(explorer_.SceneText()));
  rebuild_text_->setText(FromStd(explorer_.RebuildText()));
  const FrameClock* clock = session_->Clock();
  // Ticks per second from the period in nanoseconds: 16666667, used while there is no clock, gives
  // about 60.
  const double rate = 1e9 / double(clock != nullptr ? clock->Period().count() : 16666667);
  speed_text_->setText(FromStd(explorer_.SpeedText(rate)));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open, with its edits and the held pointer untouched.
  if (!KeepEdits(tr("Quit"))) {
    event->ignore();
    return;
  }
  QSettings settings;
  // The size in full screen or maximized is not stored, so the next start gets the last ordinary
  // size kept.
  if (!isFullScreen() && !isMaximized()) settings.setValue("window/size", size());
  pointer_->Hold(false);
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // One local .toml file among those dragged is enough; with none the drag is not accepted and no
  // drop follows. The ending is matched by case, so .TOML does not count.
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".toml"))) {
      event->acceptProposedAction();
      return;
    }
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    // The same test as in dragEnterEvent, so an accepted drag finds its file here. Only the first
    // match is opened, and the drop counts as taken even if OpenFile then keeps the present scene.
    if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".toml"))) {
      OpenFile(url.toLocalFile());
      event->acceptProposedAction();
      return;
    }
  }
}
