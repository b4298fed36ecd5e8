// The explorer window's commands on the view: Save picture, Export points, Record flight,
// Copy view as command, Copy picture.

#include "fieldview/main_window.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStatusBar>
#include <cstring>

#include "base/processors.h"
#include "fieldview/picture_pane.h"
#include "fieldview/picture_size_choice.h"
#include "formats/output_file.h"
#include "formats/picture_formats.h"
#include "formats/point_formats.h"
#include "raster/scene_picture.h"
#include "raster/teaching_picture.h"
#include "request/framing.h"
#include "scene/contours.h"

namespace {

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The surface is copied before the dialog opens, because the window can redraw while the dialog
// runs. Accepting the surface's own size writes that copy; another size is drawn anew from the
// explorer's state after the dialog closes.
void MainWindow::SavePicture() {
  DrawIfChanged();
  const Image surface = pane_->Surface();
  ImageBuffer picture = ImageCopy(surface);
  // Lives until the function returns, by whichever path: the movement keys are released and the
  // pointer is let go while the dialog is open, and the capture is reconsidered afterwards.
  const DialogPause pause(*this);
  QFileDialog dialog(
      this, tr("Save picture"),
      QFileInfo(path_).absolutePath() + "/" + QFileInfo(path_).completeBaseName() + ".png",
      tr("PNG pictures (*.png)"));
  // Set before the size choice is added: a native dialog has no Qt widgets to extend.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const PictureSizeChoice* choice = AddPictureSizeChoice(dialog, surface.w, surface.h);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().constFirst();
  if (path.isEmpty()) return;
  const SavedPictureSize size = choice->Size();
  if (size.w != surface.w || size.h != surface.h) picture = PictureOfSize(size.w, size.h);
  std::string error;
  if (!WriteOutput(path.toStdString(), EncodePngPicture(picture.View()), error))
    pane_->SetMessage(FromStd(error));
}

// The view drawn as the explorer draws it, at another size: the picture of the copied
// command with that --size (the contours cover the square the tool's do at that size).
ImageBuffer MainWindow::PictureOfSize(int32_t w, int32_t h) {
  ImageBuffer picture = MakeImageBuffer(w, h);
  const TracedScene* shown = explorer_.Shown();
  // With no scene shown the buffer goes back with nothing drawn into it.
  if (shown == nullptr) return picture;
  const ViewCamera camera = explorer_.PictureCamera();
  RenderState state;
  state.Threads = UsableProcessors();
  if (explorer_.Teaching()) {
    std::vector<Equipotential> contours;
    if (shown->scene.field.equipotentials > 0)
      contours =
          TraceEquipotentials(shown->scene, ContourSquareOf(shown->scene, shown->trace, w, h));
    ImageBuffer scratch;
    DrawTeachingPicture(picture.View(), *explorer_.ShownTrace(), contours, shown->scene.charges,
                        camera, explorer_.Look(), explorer_.TeachingLook(), state, scratch);
  } else {
    DrawScenePicture(picture.View(), *explorer_.ShownPoints(), shown->scene.charges, camera,
                     explorer_.Look(), state);
  }
  return picture;
}

void MainWindow::ExportPoints() {
  const Trace* trace = explorer_.ShownTrace();
  if (trace == nullptr) return;
  QString filter;
  const DialogPause pause(*this);
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Export points"),
      QFileInfo(path_).absolutePath() + "/" + QFileInfo(path_).completeBaseName() + ".ply",
      tr("PLY point clouds (*.ply);;CSV tables (*.csv)"), &filter,
      QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return;
  // The path's ending alone picks the format, in either case of letters: cloud.CSV becomes a
  // table, while cloud.ply or a bare cloud becomes PLY.
  const bool csv = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
  // The cloud in the colours shown, with its lines and strengths.
  const std::string bytes = csv ? EncodeCsvScene(*trace) : EncodePlyScene(*trace);
  std::string error;
  if (!WriteOutput(path.toStdString(), bytes, error)) pane_->SetMessage(FromStd(error));
}

// One command both starts and stops; the recorder's own state says which, and the action's tick is
// set to follow it.
void MainWindow::ToggleRecording() {
  if (!recorder_.Recording()) {
    recorder_.Start();
    // A steady clock, so that a change of the system's time cannot shift the recording's times.
    record_start_ = std::chrono::steady_clock::now();
    record_action_->setChecked(true);
    statusBar()->showMessage(tr("Recording the flight: Ctrl+R again stops"), 3000);
    return;
  }
  // Finished before the dialog opens, so the time spent choosing a name is not part of the flight.
  // The rows are then held just in csv: cancelling the dialog discards them.
  const std::string csv = recorder_.Finish();
  record_action_->setChecked(false);
  const DialogPause pause(*this);
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Save flight"), QFileInfo(path_).absolutePath() + "/flight.csv",
      tr("Flight paths (*.csv)"), nullptr, QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return;
  std::string error;
  if (!WriteOutput(path.toStdString(), csv, error)) pane_->SetMessage(FromStd(error));
}

void MainWindow::CopyView() {
  // Drawn first, so that the picture on screen is up to date with the view the command describes.
  DrawIfChanged();
  QGuiApplication::clipboard()->setText(FromStd(explorer_.CommandLine()));
  statusBar()->showMessage(tr("The view's command is on the clipboard"), 3000);
}

void MainWindow::CopyPicture() {
  DrawIfChanged();
  const Image surface = pane_->Surface();
  // Without pixels the clipboard keeps what it had.
  if (surface.pixels == nullptr) return;
  // This QImage only wraps the surface's memory. Its line length is in bytes while stride counts
  // pixels of 4 bytes: a stride of 1024 gives 4096, even if the picture is 1000 wide.
  const QImage image(reinterpret_cast<const uchar*>(surface.pixels), surface.w, surface.h,
                     qsizetype(surface.stride) * 4, QImage::Format_RGB32);
  // The deep copy is needed because the clipboard keeps the image after the surface is redrawn or
  // resized.
  QGuiApplication::clipboard()->setImage(image.copy());
}
