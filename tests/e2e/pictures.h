#pragma once
// The screen's pixels as the end-to-end tests look at them: grabs of the X screen through
// the test's own Qt connection, and the exact pictures `fieldlines render` draws to compare
// them with.

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/x_session.h"

// The rectangle of the screen (coordinates of the whole X screen, any monitor).
QImage Grab(const WindowGeometry& r);

// Pixels whose blue, green or red differ between the screen and a raw picture of the tool
// (w*h*4 bytes: blue, green, red, fourth byte, top row first); -1 when the sizes differ.
int64_t Mismatches(const QImage& shown, const std::vector<uint8_t>& raw);
// The same for the rectangle r of shot (a screenshot of a whole output, say).
int64_t Mismatches(const QImage& shot, const WindowGeometry& r, const std::vector<uint8_t>& raw);

// The program's picture at w x h as `bin_dir/fieldlines render` draws it with the options
// in camera (none: the start camera), through the file at path; empty on failure.
std::vector<uint8_t> RenderedPicture(const std::string& bin_dir, const std::string& path,
                                     const std::string& program, int w, int h,
                                     const std::string& camera = "");

// The rows at the top of a window that are its menu bar: plain light grey at the window's
// right edge. 0 while no menu bar is drawn.
int MenuBarHeight(const WindowGeometry& window);
