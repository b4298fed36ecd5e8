#pragma once
// The page's side of the explorer: one Explorer (explorer/explorer.h) that the page's
// scripts drive, the surface of the canvas's device size it draws into, the same frame in a
// canvas's byte order, and the shares of a trace as the workers send them, joined in order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/explorer.h"
#include "raster/image.h"
#include "scene/scene_trace.h"

class Page {
 public:
  Page();

  Explorer& View() { return explorer_; }
  const Explorer& View() const { return explorer_; }

  // Reads a scene file's text; name is how the page got it. "" when it was taken, else the
  // reader's one-line message, and the page keeps everything it had.
  std::string OpenScene(std::string_view text, const std::string& name);
  // The text the scene was read from.
  const std::string& Original() const { return original_; }

  // The canvas in device pixels and the pixels per metre at its ratio.
  void Resize(int32_t w, int32_t h, double ppu);

  // Room for share part of parts of the trace of order generation: count points and
  // lines lines; the workers' bytes are copied in, then TakeShares joins them.
  Trace* Share(uint64_t generation, int32_t part, int32_t parts);
  // Joins the shares of generation and hands the trace to the explorer; false when a share
  // is missing or a newer trace is shown.
  bool TakeShares(uint64_t generation, double seconds, int threads);
  // The points of the shares that came in so far.
  int64_t SharePoints() const;

  // Draws the frame when it differs from the one drawn last; true when it drew.
  bool Draw();
  void ForgetFrame() { explorer_.Forget(); }
  const RGBQUAD* SurfacePixels() const;
  // The frame drawn last as red, green, blue, 255 per pixel, top row first: the surface in
  // a canvas's order, written when first asked for after a frame.
  const std::vector<uint8_t>& CanvasPixels();

 private:
  Explorer explorer_{false};  // each trace comes in the colouring asked for
  std::string original_;
  ImageBuffer surface_;
  uint64_t surfaces_made_ = 0;
  std::vector<uint8_t> rgba_;
  bool rgba_current_ = false;
  uint64_t shares_of_ = 0;
  std::vector<Trace> shares_;
};
