#pragma once
// The Picture size window of Save picture: the window's size, or a width and height typed
// in (within fieldview/picture_size.h's limits).

#include <cstdint>
#include <optional>

#include "fieldview/picture_size.h"

class QWidget;

// Asks which size to save at; the window's picture is w x h. Nothing when cancelled.
std::optional<SavedPictureSize> AskPictureSize(QWidget* parent, int32_t w, int32_t h);
