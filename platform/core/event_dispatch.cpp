/*
 * Decides what becomes of an exception that leaves an event handler. In a nested run Escaped keeps
 * the first one for RethrowPending to raise again; at the outermost run it records the error,
 * shows it and exits the program.
 */
#include "platform/core/event_dispatch.h"

#include <new>

#include "base/message_box.h"
#include "platform/core/toolkit.h"

std::string UncaughtErrorText(int32_t number, std::string_view message) {
  std::string text = "Run-time error " + std::to_string(number) + ":\n\n";
  text += message;
  return text;
}

RuntimeError AsRuntimeError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const RuntimeError& e) {
    // Handlers are tried in order, so bad_alloc must precede its base std::exception.
    return e;
  } catch (const std::bad_alloc&) {
    return RuntimeError(kOutOfMemoryError, "", "Out of memory");
  } catch (const std::exception& e) {
    return RuntimeError(kInternalError, "", std::string("Internal error: ") + e.what());
  } catch (...) {
    return RuntimeError(kInternalError, "", "Internal error");
  }
}

void EventDispatcher::RethrowPending() {
  if (!pending_) return;
  std::exception_ptr error = pending_;
  // Cleared before the throw, so the same error is not raised twice.
  pending_ = nullptr;
  std::rethrow_exception(error);
}

void EventDispatcher::Escaped(const std::exception_ptr& error) {
  // depth_ still counts this run.
  if (depth_ > 1) {
    if (!pending_) pending_ = error;
    return;
  }
  pending_ = nullptr;
  uncaught_ = AsRuntimeError(error);
  ended_ = true;
  toolkit_.ShowMessageBox(UncaughtErrorText(uncaught_.Number, uncaught_.Message), AppTitle());
  toolkit_.ExitProgram(kUncaughtErrorExitStatus);
}
