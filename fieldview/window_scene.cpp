// The explorer window's scene as a person builds it: the table of charges and the undo
// items following the explorer, the field under the pointer, Save scene, and the questions
// before edits not saved would be lost.

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include "fieldview/charge_table.h"
#include "fieldview/main_window.h"
#include "fieldview/picture_pane.h"
#include "formats/output_file.h"
#include "scene/scene_writer.h"

namespace {

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void MainWindow::Said(const std::string& refusal) {
  if (!refusal.empty()) {
    pane_->SetMessage(FromStd(refusal));
    panel_problem_ = true;
  } else if (panel_problem_) {
    pane_->SetMessage({});
    panel_problem_ = false;
  }
}

void MainWindow::EditsChanged() {
  charges_->Show(explorer_);
  undo_action_->setEnabled(explorer_.CanUndo());
  redo_action_->setEnabled(explorer_.CanRedo());
  // The title marks edits not saved, as editors do.
  const QString title = windowTitle();
  const bool marked = title.startsWith(QLatin1Char('*'));
  if (explorer_.Edited() != marked)
    setWindowTitle(explorer_.Edited() ? QStringLiteral("*") + title : title.mid(1));
  DrawIfChanged();
}

void MainWindow::UpdateProbe() {
  const std::string probe = explorer_.ProbeText();
  camera_text_->setText(FromStd(probe.empty() ? explorer_.CameraText() : probe));
}

bool MainWindow::KeepEdits(const QString& what) {
  if (!explorer_.Edited()) return true;
  const DialogPause pause(*this);
  const QMessageBox::StandardButton answer = QMessageBox::question(
      this, what, tr("The scene has changes that are not saved."),
      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::Save) {
    SaveScene(false);
    return !explorer_.Edited();
  }
  return true;
}

bool MainWindow::ReloadOverEdits() {
  const DialogPause pause(*this);
  QMessageBox box(QMessageBox::Question, tr("The file changed"),
                  tr("The file changed on disk: reload it, or keep my edits?"),
                  QMessageBox::NoButton, this);
  QPushButton* reload = box.addButton(tr("Reload it"), QMessageBox::DestructiveRole);
  box.addButton(tr("Keep my edits"), QMessageBox::RejectRole);
  box.exec();
  return box.clickedButton() == static_cast<QAbstractButton*>(reload);
}

void MainWindow::SaveScene(bool ask) {
  QString path = path_;
  // A preset is the installation's, and a file of another kind of scene is not the one to
  // write over: both ask where.
  if (ask || preset_ || path.isEmpty()) {
    const DialogPause pause(*this);
    path = QFileDialog::getSaveFileName(this, tr("Save scene"), path, tr("Scenes (*.toml)"),
                                        nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty()) return;
  }
  const Scene scene = explorer_.SceneToSave();
  // The file's own text is rewritten where the scene is saved over it; elsewhere a new one.
  const bool over = QFileInfo(path).absoluteFilePath() == path_;
  const SceneWriteResult written =
      over ? WriteSceneText(scene, original_, path.toStdString(), ReadChargeFileText)
           : WriteSceneText(scene, {}, path.toStdString());
  if (const auto* error = std::get_if<SceneWriteError>(&written)) {
    pane_->SetMessage(FromStd(path.toStdString() + ": " + error->message));
    return;
  }
  const std::string& text = std::get<std::string>(written);
  std::string failed;
  if (!WriteOutput(path.toStdString(), text, failed)) {
    pane_->SetMessage(FromStd(failed));
    return;
  }
  original_ = text;
  path_ = QFileInfo(path).absoluteFilePath();
  preset_ = false;
  explorer_.Saved(scene, path_.toStdString());
  watch_.Watch(path_);  // its bytes now are the ones seen: no reload of our own save
  setWindowTitle(FromStd(scene.name) + QStringLiteral(" (") + QFileInfo(path_).fileName() +
                 QStringLiteral(") — fieldview"));
  statusBar()->showMessage(tr("The scene is saved in %1").arg(path_), 3000);
  SettingsChanged();
  EditsChanged();
}
