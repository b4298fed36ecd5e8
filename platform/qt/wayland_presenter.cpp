/*
 * Repaints the picture without using the image passed in, then runs the callback if one is set.
 */
#include "platform/qt/wayland_presenter.h"

#include "platform/qt/qt_widgets.h"

void WaylandPresenter::Show(const Image&) {
  picture_.repaint();
  if (shown_) shown_();
}

void WaylandPresenter::SetHint(const QString& hint) {
  if (picture_.SetHint(hint) && shown_) shown_();
}
