#pragma once
// The one path by which the toolkit backends call the viewer's event handlers, and the one
// place where an error that no handler catches is reported.
//
// A backend owns one EventDispatcher and runs every handler through Run. An error that
// escapes the outermost handler is shown in a message box ("Run-time error", its number and
// its message) and the program is then ended with kUncaughtErrorExitStatus; no exception
// leaves Run. A handler may raise further events synchronously (a child move raising its
// Resize, a scroll position raising Change): those nested runs keep an escaping error
// pending instead of throwing it through the toolkit's own frames, and the backend
// rethrows it with RethrowPending once control is back in the operation that raised the
// nested event, so the error unwinds the outer handler too and is reported once.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "base/error.h"

class Toolkit;

inline constexpr int32_t kUncaughtErrorExitStatus = 1;

// Error numbers for failures that are not RuntimeErrors of the system itself.
inline constexpr int32_t kOutOfMemoryError = 7;
inline constexpr int32_t kInternalError = 51;

// The text of the report: "Run-time error <number>:" then a blank line and the message.
std::string UncaughtErrorText(int32_t number, std::string_view message);

// The RuntimeError an escaping exception is reported as: a RuntimeError as it is,
// std::bad_alloc as kOutOfMemoryError "Out of memory", anything else as kInternalError.
RuntimeError AsRuntimeError(const std::exception_ptr& error);

class EventDispatcher {
 public:
  explicit EventDispatcher(Toolkit& toolkit) : toolkit_(toolkit) {}
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  // Runs one handler. Returns false when it did not run to its end: the program had already
  // ended, or an error escaped (reported here when this is the outermost run, kept pending
  // for RethrowPending when it is nested).
  template <typename Handler>
  bool Run(Handler&& handler) {
    if (ended_) return false;
    Depth depth(depth_);
    try {
      handler();
      return true;
    } catch (...) {
      Escaped(std::current_exception());
      return false;
    }
  }

  // Throws the error a nested run kept pending, if there is one. Backends call it after
  // every toolkit operation that can raise events synchronously.
  void RethrowPending();

  // True once an uncaught error has ended the program.
  bool Ended() const { return ended_; }
  // The error that ended the program (number 0 while none has).
  const RuntimeError& Uncaught() const { return uncaught_; }

 private:
  struct Depth {
    explicit Depth(int32_t& d) : d_(d) { ++d_; }
    ~Depth() { --d_; }
    int32_t& d_;
  };
  void Escaped(const std::exception_ptr& error);

  Toolkit& toolkit_;
  int32_t depth_ = 0;
  bool ended_ = false;
  std::exception_ptr pending_;
  RuntimeError uncaught_{0, "", ""};
};
