#pragma once
// The picture's drags, shared by the viewers' window, fieldview and the web page: the left
// button turns the camera, the right button moves it along the ray through the pressed
// pixel, and the pressed pixel can be marked.

#include <cstdint>

#include "base/records.h"
#include "geometry/camera.h"
#include "raster/image.h"

// The drag's state.
struct DragState {
  int32_t DownX = 0;  // picture pixel of the last press
  int32_t DownY = 0;
  int32_t LastX = 0;  // picture pixel of the last mouse event handled
  int32_t LastY = 0;
  Vector3 PressRay;  // view ray through the pressed pixel, taken at the press
};

// The buttons held during a move.
enum class DragButton { Left, Right, Other };

// The drag button of a mask of held buttons in which 1 is the left button and 2 the right
// one, as the toolkit and the browser report them: the left or the right button alone.
DragButton DragButtonOf(int32_t buttons);

// A right drag's product of two device-pixel offsets is divided by kRightDragDivisor times
// the square of the device pixel ratio.
inline constexpr double kRightDragDivisor = 100000;

// The green of the press marker.
inline constexpr RGBQUAD kPressMarker{0, 255, 0, 0};  // blue, green, red, fourth byte

// A pixel measure as a whole pixel, halves to even. Values beyond the 32-bit range give
// its nearer end, and not a number gives 0.
int32_t RoundPixel(double pixels);

// A button press on a w x h picture: records the pixel and the view ray through it.
void PressPicture(DragState& drag, int32_t w, int32_t h, const ViewCamera& Camera, float X,
                  float Y);

// The camera change of one mouse move over the picture: the left button alone turns, the
// right button alone moves along PressRay, anything else changes nothing. X and Y are
// device pixels at device_pixel_ratio; a gesture of the same physical length does the same
// at every ratio. LastX and LastY are updated in every case. The caller renders when the
// camera changed.
enum class DragAction { None, Turned, Moved };
DragAction DragPicture(DragState& drag, ViewCamera& Camera, DragButton button, float X, float Y,
                       double device_pixel_ratio);

// Paints the 3 x 3 green press marker centred on (x, y), clipped to the image.
void MarkPress(const Image& image, int32_t x, int32_t y);
