/*
 * Shows a frame by repainting the widget at once, ignoring the image passed.
 */
#include "platform/qt/paint_presenter.h"

#include <QWidget>

void PaintPresenter::Show(const Image&) { picture_.repaint(); }
