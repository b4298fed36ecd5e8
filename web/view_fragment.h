#pragma once
// The page's view in the URL's fragment, so that a copied link opens the same view: the
// camera and the settings of the command (request/view_command.h) without the scene and
// the picture's size, which the link's query and the window give.

#include <string>

#include "request/view_command.h"

// `pos=X,Y,Z&forward=...&up=...&view-distance=V&...`, every number written so that it
// reads back as the same double.
std::string ViewFragment(const ViewDescription& view);
