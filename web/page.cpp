/*
 * Keeps the drawing surface, the scene's text and the trace shares between calls from the page. A
 * trace arrives in parts: Share hands out a slot for each, the caller fills it, and TakeShares
 * joins them and passes the result to the explorer. Draw renders into the surface, and
 * CanvasPixels converts that frame only when asked.
 */
#include "web/page.h"

#include <utility>

#include "web/canvas_pixels.h"

Page::Page() = default;

std::string Page::OpenScene(std::string_view text, const std::string& name) {
  SceneResult result = ParseSceneText(text, name);
  // A failed parse leaves the scene shown and its original text as they were.
  if (const SceneError* error = std::get_if<SceneError>(&result)) return error->Describe();
  explorer_.Open(std::move(std::get<Scene>(result)), name, false);
  original_ = std::string(text);
  return {};
}

void Page::Resize(int32_t w, int32_t h, double ppu) {
  if (w != surface_.w || h != surface_.h) {
    surface_ = MakeImageBuffer(w, h);
    ++surfaces_made_;
    rgba_.assign(size_t(w) * size_t(h) * 4, 255);
    rgba_current_ = false;
  }
  explorer_.Resize(w, h, ppu);
}

Trace* Page::Share(uint64_t generation, int32_t part, int32_t parts) {
  if (parts < 1 || part < 0 || part >= parts) return nullptr;
  // A new generation or part count drops every share held, and pointers returned earlier die with
  // them. Asking for part 1 of 4 after part 0 of 4 keeps both.
  if (shares_of_ != generation || shares_.size() != size_t(parts)) {
    shares_.assign(size_t(parts), Trace());
    shares_of_ = generation;
  }
  return &shares_[size_t(part)];
}

bool Page::TakeShares(uint64_t generation, double seconds, int threads) {
  if (shares_of_ != generation) return false;
  auto traced = std::make_unique<TracedScene>();
  traced->generation = generation;
  traced->seconds = seconds;
  traced->threads = threads;
  // Joined in part order, whatever order they were filled in.
  for (const Trace& share : shares_) AppendTraceShare(traced->trace, share);
  shares_.clear();
  shares_of_ = 0;
  // The scene it was ordered for: the explorer's own order of that generation.
  traced->source = explorer_.Source();
  traced->scene = explorer_.OrderedScene(generation);
  return explorer_.TakeTrace(std::move(traced));
}

int64_t Page::SharePoints() const {
  int64_t points = 0;
  for (const Trace& share : shares_) points += int64_t(share.points.size());
  return points;
}

bool Page::Draw() {
  if (surface_.pixels.empty()) return false;
  if (!explorer_.Draw(surface_.View(), surfaces_made_)) return false;
  rgba_current_ = false;
  return true;
}

const std::vector<uint8_t>& Page::CanvasPixels() {
  if (!rgba_current_ && !surface_.pixels.empty()) {
    CopyToCanvasOrder(surface_.pixels.data(), rgba_.data(),
                      size_t(surface_.w) * size_t(surface_.h));
    rgba_current_ = true;
  }
  return rgba_;
}

const RGBQUAD* Page::SurfacePixels() const {
  return surface_.pixels.empty() ? nullptr : surface_.pixels.data();
}
