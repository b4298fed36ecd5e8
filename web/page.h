#pragma once
// What the page shows: the scene read from its file, the settings of the side panel, the
// camera, and the picture drawn from them into a surface of the canvas's device size. A
// frame is drawn only when what it is drawn from changed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "flight/drag.h"
#include "flight/flight.h"
#include "flight/frame_key.h"
#include "geometry/camera.h"
#include "raster/image.h"
#include "raster/renderer.h"
#include "request/trace_request.h"
#include "request/view_command.h"
#include "scene/scene_file.h"

// The settings a trace is made with.
struct FieldChoice {
  double step = 0;
  double power = 0;
  int32_t lines = 0;
  LineColouring colour = LineColouring::Charges;
};

// The settings the picture is drawn with.
struct DisplayChoice {
  SceneRenderer renderer = SceneRenderer::Discs;
  bool anaglyph = false;
  bool swapEyes = false;
  double eyeDistance = 0;   // metres
  double viewDistance = 0;  // metres
};

class Page {
 public:
  Page();
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Reads a scene file's text; name is how the page got it. On success the page takes the
  // file's settings and start view, drops the old points and returns "". Otherwise the
  // reader's one-line message, and the page keeps everything it had.
  std::string OpenScene(std::string_view text, const std::string& name);
  const Scene& Setup() const { return setup_; }
  const std::string& SceneName() const { return name_; }
  // The file's own field settings and display settings.
  FieldChoice FileField() const;
  DisplayChoice FileDisplay() const;

  // The points of a finished trace of the current scene, and what it was traced with.
  void TakePoints(PointArray points, const FieldChoice& traced_with);
  const PointArray& Points() const { return points_; }
  const FieldChoice& TracedWith() const { return traced_with_; }

  void SetDisplay(const DisplayChoice& display);
  const DisplayChoice& Display() const { return display_; }
  // The canvas in device pixels and the pixels per metre at its ratio.
  void Resize(int32_t w, int32_t h, double ppu);

  // The camera: the file's start view, or one given (a link's fragment).
  void ResetCamera();
  void SetCamera(const Vector3& pos, const Vector3& forward, const Vector3& up);
  const ViewCamera& Camera() const { return camera_; }

  // One frame of flight, as a viewer's tick: the basis turned by (dx, dy) CSS pixels of
  // pointer travel (right and down positive) at 1/1000 radian each, the position moved by
  // the held keys (a mask of MoveBit), the camera updated.
  void Fly(uint32_t held, int32_t dx, int32_t dy);
  // Drags on the canvas, device pixels at ratio dpr: a press, then moves with the buttons
  // held (kLeftButton turns, kRightButton moves along the ray through the pressed pixel).
  void Press(float x, float y);
  void Drag(int32_t buttons, float x, float y, double dpr);

  // Draws the frame into the surface when it differs from the one drawn last; true when it
  // drew.
  bool Draw();
  // Draws the frame whether or not it differs (for timing a frame).
  void Redraw();
  // The next Draw draws even the frame drawn last (the canvas lost it).
  void ForgetFrame() { drawn_valid_ = false; }
  // The surface: blue, green, red, fourth byte per pixel, top row first.
  const RGBQUAD* SurfacePixels() const;
  // The frame drawn last as red, green, blue, 255 per pixel, top row first: the surface in
  // a canvas's order, written when first asked for after a frame.
  const std::vector<uint8_t>& CanvasPixels();

  // The view that the picture shows, as the command that draws it.
  ViewDescription View() const;

 private:
  // The scene, camera and style of the picture: the file's scene with the view's settings
  // written over it, as the tool makes them from the view's command.
  TraceJob PictureJob() const;

  Scene setup_;
  std::string name_;
  bool have_scene_ = false;
  PointArray points_;
  FieldChoice traced_with_;
  DisplayChoice display_;
  ViewCamera camera_;
  DragState drag_;

  RenderState render_state_;
  ImageBuffer surface_;
  uint64_t surfaces_made_ = 0;  // which surface the picture is drawn into
  double ppu_ = 0;
  uint64_t generation_ = 0;  // counts every change of the points or of how they are drawn
  FrameKey drawn_;
  bool drawn_valid_ = false;
  std::vector<uint8_t> rgba_;
  bool rgba_current_ = false;  // rgba_ holds the surface's frame
};
