#pragma once
// The frame presenter of a picture widget, of the kind its window chose when it was made:
// straight into the X window over the viewer's own connection where the link works
// (xcb_link.h), Qt's paint otherwise (Qt's Wayland platform, FIELDLINES_NO_XCB_LINK, an X
// server without MIT-SHM).

#include <memory>

#include "platform/core/frame_presenter.h"

class PictureWidget;
class XcbLink;

// link may be null; picture and link outlive the presenter.
std::unique_ptr<FramePresenter> MakePicturePresenter(PictureWidget& picture, XcbLink* link);
