#pragma once
// What the X server of the session was asked, in the order it carried the requests out,
// recorded with its RECORD extension: a program's pointer reads and warps (a tick reads the
// pointer once while it holds it), its pictures (every way a frame reaches a window), and
// the input that other clients fake. X-Resource tells which clients a process opened.

#include <sys/types.h>

#include <cstdint>
#include <vector>

enum class Asked {
  PointerRead,  // QueryPointer
  PointerWarp,  // WarpPointer
  Picture,      // PutImage, CopyArea, MIT-SHM's ShmPutImage, Present's PresentPixmap
  FakeInput,    // XTEST's FakeInput
};

struct Request {
  Asked What;
  bool FromProgram;  // from a connection of the program, not of another client
};

class RequestLog {
 public:
  // Records from now on; the program's connections are those it has open now.
  explicit RequestLog(pid_t program);
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // The server has the extensions, the program has connections, and recording runs.
  bool Ready() const { return context_ != 0; }
  // Takes in what the server has recorded so far and returns every request since the start.
  const std::vector<Request>& Read();
  // Requests of this kind from the program (or from others) so far; reads what has come.
  int64_t Count(Asked what, bool from_program = true);

 private:
  static void Intercept(char* closure, void* data);

  void* control_ = nullptr;  // Display*: makes the context
  void* data_ = nullptr;     // Display*: carries the recorded requests
  unsigned long context_ = 0;
  uint8_t shm_ = 0, xtest_ = 0, present_ = 0;   // major opcodes, 0 when absent
  std::vector<unsigned long> program_clients_;  // resource bases of the program's connections
  std::vector<Request> requests_;
};
