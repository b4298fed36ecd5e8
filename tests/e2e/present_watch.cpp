/*
 * Reads the blank counter and completions over one X connection, with Present's completion events
 * selected on the root window at construction and on others through Watch. Take drains the
 * connection and splits the events: the root's become the answer Msc waits for, the rest pile up
 * in completed_ for Completions. They are taken in only during those two calls.
 */
#include "tests/e2e/present_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xpresent.h>
#include <poll.h>

#include <chrono>

namespace {

Display* Dpy(void* d) { return static_cast<Display*>(d); }

constexpr std::chrono::seconds kAnswerLimit{10};

}  // namespace

PresentWatch::PresentWatch() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  display_ = d;
  int event = 0, error = 0;
  if (!XPresentQueryExtension(d, &opcode_, &event, &error)) opcode_ = 0;
  root_ = uint32_t(DefaultRootWindow(d));
  if (opcode_ != 0) XPresentSelectInput(d, root_, PresentCompleteNotifyMask);
  XSync(d, False);
}

PresentWatch::~PresentWatch() {
  if (display_ != nullptr) XCloseDisplay(Dpy(display_));
}

void PresentWatch::Watch(uint32_t window) {
  if (!Ready()) return;
  XPresentSelectInput(Dpy(display_), window, PresentCompleteNotifyMask);
  XSync(Dpy(display_), False);
}

std::optional<uint64_t> PresentWatch::Msc() {
  if (!Ready()) return std::nullopt;
  // A divisor of 0 and a target already past: carried out at once, at the current blank.
  const uint32_t serial = kOwnSerials + ++serial_;
  // Cleared first, so that the loop below ends on this request's answer and not on an earlier
  // value.
  answer_.reset();
  XPresentNotifyMSC(Dpy(display_), root_, serial, 0, 0, 0);
  XFlush(Dpy(display_));
  const auto limit = std::chrono::steady_clock::now() + kAnswerLimit;
  while (!answer_ && std::chrono::steady_clock::now() < limit) Take(100);
  return answer_;
}

const std::vector<Completed>& PresentWatch::Completions() {
  if (Ready()) {
    // The round trip brings in the events the server sent before its reply, so Take need not wait.
    XSync(Dpy(display_), False);
    Take(0);
  }
  return completed_;
}

void PresentWatch::Take(int timeout_ms) {
  Display* d = Dpy(display_);
  // Asked before poll, because events already in Xlib's queue would not make the socket readable.
  if (XPending(d) == 0 && timeout_ms > 0) {
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, timeout_ms);
  }
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != GenericEvent || e.xcookie.extension != opcode_) continue;
    if (!XGetEventData(d, &e.xcookie)) continue;
    if (e.xcookie.evtype == PresentCompleteNotify) {
      auto* c = static_cast<XPresentCompleteNotifyEvent*>(e.xcookie.data);
      if (uint32_t(c->window) == root_) {
        // A late answer to a request Msc gave up on carries an older serial and is dropped.
        if (c->serial_number == kOwnSerials + serial_) answer_ = c->msc;  // the one asked last
      } else {
        completed_.push_back({uint32_t(c->window), c->serial_number, c->kind, c->mode, c->msc});
      }
    }
    XFreeEventData(d, &e.xcookie);
  }
}
