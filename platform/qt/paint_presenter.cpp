/*
 * Shows a frame by repainting the widget at once; the image passed in is ignored.
 */
#include "platform/qt/paint_presenter.h"

#include <QWidget>

void PaintPresenter::Show(const FrameImage&) { picture_.repaint(); }
