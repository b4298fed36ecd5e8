// The presenter's frames and pacing through the Present extension (shm_presenter.h): two
// pixmaps over the shared segment, each presented at the next vertical blank, and the
// completions that say when the caller's next tick is due.

#include <chrono>

#include "platform/x11/shm_presenter.h"
#include "platform/x11/x_wire.h"

namespace {

constexpr uint8_t kDepth = 24;
// How long a pixmap may stay with the server before it is taken back unasked: far beyond a
// blank of any monitor, so only a server that lost it (a window gone meanwhile) gets there.
constexpr std::chrono::milliseconds kIdleLimit(250);

}  // namespace

bool ShmPresenter::Paced() const { return present_ && !present_failed_ && !wire_->Broken(); }

int ShmPresenter::Fd() const { return wire_->Fd(); }

void ShmPresenter::ReadArrived() {
  wire_->ReadArrived();
  TakeEvents();
}

void ShmPresenter::NotifyNextBlank(uint32_t window) {
  if (!Paced()) return;
  Select(window);
  const uint32_t serial = ++serial_;
  wire_->PresentNotifyMsc(window, serial);
  Wait(serial);
  wire_->Flush();
}

// The request just written is the one whose completion the caller waits for.
void ShmPresenter::Wait(uint32_t serial) {
  waiting_ = true;
  waiting_serial_ = serial;
  waiting_seq_ = wire_->LastSent();
}

// The window's completion and idle events come to this connection from now on.
void ShmPresenter::Select(uint32_t window) {
  for (uint32_t selected : selected_)
    if (selected == window) return;
  const uint32_t event = wire_->NewId();
  if (event == 0) return;
  wire_->PresentSelectInput(event, window);
  for (uint32_t& slot : selected_)
    if (slot == 0) {
      slot = window;
      return;
    }
  selected_[0] = window;  // more windows than slots: the oldest may be selected again
}

void ShmPresenter::TakeEvents() {
  PresentEvent e;
  while (wire_->TakePresentEvent(e)) {
    if (e.Type == PresentEvent::kIdle) {
      for (Buffer& b : buffers_)
        if (b.Busy && b.Made && b.Pixmap == e.Pixmap && b.Serial == e.Serial) b.Busy = false;
    } else if (waiting_ && e.Serial == waiting_serial_) {
      waiting_ = false;
      ++completions_;
    }
  }
  // The request waited for was refused (no such window, say): no completion will come, and
  // Present is not used again.
  if (waiting_ && wire_->LastErrorSeq() == waiting_seq_) {
    waiting_ = false;
    present_failed_ = true;
  }
}

// Waits until the server has let go of b (it copied the frame, or skipped it for a newer
// one), or for kIdleLimit.
void ShmPresenter::AwaitIdle(Buffer& b) {
  TakeEvents();
  const auto limit = std::chrono::steady_clock::now() + kIdleLimit;
  while (b.Busy && !wire_->Broken()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        limit - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    wire_->ReadOne(int(left.count()) + 1);
    TakeEvents();
  }
  b.Busy = false;
}

// The buffer for the next frame, as a pixmap of w x h: the one presented before the latest,
// once the server has let go of it.
ShmPresenter::Buffer* ShmPresenter::FreeBuffer(uint16_t w, uint16_t h) {
  TakeEvents();
  size_t i = 1 - last_buffer_;
  if (buffers_[i].Busy && !buffers_[last_buffer_].Busy) i = last_buffer_;
  Buffer& b = buffers_[i];
  if (b.Busy) AwaitIdle(b);
  const uint64_t offset = i * (bytes_ / 2);
  if (!b.Made || b.W != w || b.H != h || b.Offset != offset) {
    if (b.Pixmap == 0) b.Pixmap = wire_->NewId();
    if (b.Pixmap == 0) return nullptr;
    if (b.Made) wire_->FreePixmap(b.Pixmap);  // the id is free again for the new pixmap
    wire_->ShmCreatePixmap(b.Pixmap, root_, w, h, kDepth, segment_, uint32_t(offset));
    b.Made = true;
    b.W = w;
    b.H = h;
    b.Offset = offset;
  }
  last_buffer_ = i;
  return &b;
}

void ShmPresenter::Present(const Frame& f, const PixelRows& from, int32_t from_x, int32_t from_y) {
  Buffer* b = FreeBuffer(f.W, f.H);
  if (b == nullptr) {  // no resource id left: the put path
    present_frames_ = false;
    WaitForServer();
    CopyIn(0, f, from, from_x, from_y);
    Send(f);
    return;
  }
  CopyIn(b->Offset, f, from, from_x, from_y);
  Select(f.Window);
  const uint32_t serial = ++serial_;
  wire_->PresentPixmap(f.Window, b->Pixmap, serial, f.X, f.Y);
  b->Busy = true;
  b->Serial = serial;
  b->Owner = f.Owner;
  Wait(serial);
  ++presented_;
  wire_->Flush();
}
