#pragma once
// The one error type of the system: a number, the operation that raised it, and a message.

#include <cstdint>
#include <exception>
#include <string>

struct RuntimeError : std::exception {
  int32_t Number = 0;
  std::string Source;   // the raising operation, e.g. "DIBCreate32"
  std::string Message;  // shown to the user exactly as written

  RuntimeError(int32_t number, std::string source, std::string message)
      : Number(number), Source(std::move(source)), Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
};

[[noreturn]] inline void RaiseError(int32_t number, std::string source, std::string message) {
  throw RuntimeError(number, std::move(source), std::move(message));
}
