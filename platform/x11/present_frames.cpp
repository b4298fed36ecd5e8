// The presenter's frames and pacing through the Present extension (shm_presenter.h): two
// pixmaps over the shared segment, each presented at a vertical blank once the frame before
// it has been shown, and the notifications at each blank that say when the caller's next
// tick is due.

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
  Await(blank_, serial);
  wire_->Flush();
}

int64_t ShmPresenter::TakeBlanks() {
  const int64_t blanks = blanks_;
  blanks_ = 0;
  return blanks;
}

// The request just written is the one whose completion `request` waits for.
void ShmPresenter::Await(Awaited& request, uint32_t serial) {
  request = Awaited{true, serial, wire_->LastSent()};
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
    } else if (frame_.Waiting && e.Serial == frame_.Serial) {
      frame_.Waiting = false;
      ++completions_;
      if (queued_) PresentQueued();  // the frame before is on the screen: the next one now
    } else if (blank_.Waiting && e.Serial == blank_.Serial) {
      blank_.Waiting = false;
      ++completions_;
      blanks_ += blank_msc_ != 0 && e.Msc > blank_msc_ ? int64_t(e.Msc - blank_msc_) : 1;
      blank_msc_ = e.Msc;
    }
  }
  // A request waited for was refused (no such window, say): no completion will come, and
  // Present is not used again.
  for (Awaited* request : {&blank_, &frame_}) {
    if (!request->Waiting || wire_->LastErrorSeq() != request->Seq) continue;
    request->Waiting = false;
    queued_ = false;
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

// The buffer for the next frame, as a pixmap of w x h: the queued frame's, which the server
// has not seen, or else the one presented before the latest, once the server has let go of
// it.
ShmPresenter::Buffer* ShmPresenter::FreeBuffer(uint16_t w, uint16_t h) {
  TakeEvents();
  size_t i = queued_ ? queued_buffer_ : 1 - last_buffer_;
  if (!queued_ && buffers_[i].Busy && !buffers_[last_buffer_].Busy) i = last_buffer_;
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

void ShmPresenter::Present(const Frame& f, const Image& from, int32_t from_x, int32_t from_y) {
  wire_->ReadArrived();  // a completion of the frame before may have come meanwhile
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
  queued_ = true;
  queued_frame_ = f;
  queued_buffer_ = size_t(b - buffers_);
  if (!frame_.Waiting) PresentQueued();
}

// The queued frame at the next blank.
void ShmPresenter::PresentQueued() {
  queued_ = false;
  Buffer& b = buffers_[queued_buffer_];
  const Frame& f = queued_frame_;
  const uint32_t serial = ++serial_;
  wire_->PresentPixmap(f.Window, b.Pixmap, serial, f.X, f.Y);
  b.Busy = true;
  b.Serial = serial;
  b.Owner = f.Owner;
  Await(frame_, serial);
  ++presented_;
  wire_->Flush();
}
