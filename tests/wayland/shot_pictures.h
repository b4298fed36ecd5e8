#pragma once
// A viewer's picture in a screenshot of a compositor's output, and the tool's pictures to
// compare it with: the start camera, or one turned about the world's vertical.

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/x_session.h"

using Rect = WindowGeometry;  // a rectangle of a screenshot

// The picture of a viewer's window with a menu bar that holds (x, y): up and down the column
// x to the first plain light grey pixel (the menu bar above, the panel below), and along the
// row y as far as there is no grey in it and grey in the menu bar's last row above (a window
// border of either kind ends it). Nothing when (x, y)
// is outside the shot or on grey, or no menu bar is above it. x must be clear of a hint
// over the top centre of the picture.
std::optional<Rect> FindPictureAround(const QImage& shot, int x, int y);

// Where two images of the same size differ: the smallest rectangle around it.
std::optional<Rect> Difference(const QImage& a, const QImage& b);
// The same between the rectangle r of shot and a raw picture of the tool of r's size.
std::optional<Rect> Difference(const QImage& shot, const Rect& r, const std::vector<uint8_t>& raw);

// `fieldlines render` of program at w x h, start camera or turned by turn_milliradians about
// +z, through a file in dir; empty on failure.
std::vector<uint8_t> ToolPicture(const std::string& bin_dir, const std::string& dir,
                                 const std::string& program, int w, int h,
                                 int turn_milliradians = 0);
