#pragma once
// What the X server of the session was asked, in the order it carried the requests out,
// recorded with its RECORD extension: a program's pointer reads and warps (a tick reads the
// pointer once while it holds it), its pictures (every way a frame reaches a window), its
// requests for a notification at a vertical blank, the Present completions the server sent
// it, and the input that other clients fake. X-Resource tells which clients a process opened.

#include <sys/types.h>

#include <cstdint>
#include <vector>

enum class Asked {
  PointerRead,  // QueryPointer
  PointerWarp,  // WarpPointer
  Picture,      // PutImage, CopyArea, MIT-SHM's ShmPutImage, Present's PresentPixmap
  BlankNotify,  // Present's NotifyMSC
  Completion,   // Present's CompleteNotify, sent to the client
  FakeInput,    // XTEST's FakeInput
};

struct Request {
  Asked What;
  bool FromProgram;  // of a connection of the program, not of another client
  // Present's requests and completions: the window and the serial the client gave.
  uint32_t Window = 0;
  uint32_t Serial = 0;
  // A Picture by PresentPixmap, with its options and when it is to be shown: at the first
  // blank whose counter is target_msc, or one at remainder modulo divisor (PresentPixmap's
  // and NotifyMSC's own names).
  bool Presented = false;
  uint32_t Options = 0;
  uint64_t TargetMsc = 0, Divisor = 0, Remainder = 0;
  // A Completion's kind (0 a pixmap, 1 a notification) and mode (0 copied, 1 flipped,
  // 2 skipped for a later one, 3 copied suboptimally).
  uint8_t Kind = 0, Mode = 0;
  uint64_t Msc = 0;  // a Completion's blank counter
  // A Picture by PutImage, ShmPutImage or CopyArea: the size of what it draws (Present's
  // requests carry none).
  uint16_t Width = 0, Height = 0;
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
  // Whether the server has the Present extension.
  bool HasPresent() const { return present_ != 0; }
  // Takes in what the server has recorded so far and returns everything since the start.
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

// A picture the program sent (every way a frame reaches a window).
inline bool ProgramPicture(const Request& r) { return r.FromProgram && r.What == Asked::Picture; }

// The program's pointer reads (one a tick while it holds the pointer) after its latest frame,
// a frame being what `frame` takes for one: ticks that showed nothing.
int64_t TicksSinceLastFrame(const std::vector<Request>& log,
                            bool (*frame)(const Request&) = ProgramPicture);
