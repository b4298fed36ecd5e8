/*
 * Keeps a log of selected X requests and Present completions through the RECORD extension. The
 * constructor opens one connection for control and one for the recorded data, finds which clients
 * belong to the given process, and enables a context covering every client. Xlib hands each
 * recorded item to Intercept, which decodes it and appends it to requests_. That happens while
 * replies on the data connection are processed, so Read must run before the log is looked at;
 * Count does this itself.
 */
#include "tests/e2e/x_record.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/record.h>

#include <algorithm>
#include <cstring>

namespace {

Display* Dpy(void* d) { return static_cast<Display*>(d); }

// Gives 0 when the server lacks the extension, so 0 stands for absent wherever an opcode is tested
// later.
uint8_t MajorOpcode(Display* d, const char* extension) {
  int major = 0, event = 0, error = 0;
  return XQueryExtension(d, extension, &major, &event, &error) ? uint8_t(major) : 0;
}

constexpr uint8_t kShmPutImage = 3;       // MIT-SHM's minor opcode
constexpr uint8_t kFakeInput = 2;         // XTEST's
constexpr uint8_t kPresentPixmap = 1;     // Present's
constexpr uint8_t kPresentNotifyMsc = 2;  // Present's
constexpr uint8_t kPresentComplete = 1;   // Present's event
constexpr uint8_t kFirstExtension = 128;  // major opcodes from here on are extensions'

// Copies the value out because the offset need not be aligned for T. It does not check the length;
// the caller must.
template <typename T>
T At(const unsigned char* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

}  // namespace

// context_ is set only once recording is enabled, so after an early return the log stays empty.
RequestLog::RequestLog(pid_t program) {
  control_ = XOpenDisplay(nullptr);
  data_ = XOpenDisplay(nullptr);
  if (control_ == nullptr || data_ == nullptr) return;
  Display* control = Dpy(control_);
  int major = 0, minor = 0;
  if (!XRecordQueryVersion(control, &major, &minor)) return;
  shm_ = MajorOpcode(control, "MIT-SHM");
  xtest_ = MajorOpcode(control, "XTEST");
  present_ = MajorOpcode(control, "Present");

  // The program's connections, by the process id the server knows each client by.
  XResClientIdSpec all{0, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(control, 1, &all, &count, &ids) != Success) return;
  for (long i = 0; i < count; ++i) {
    // The value's first member is the client's id (its XID base and what it names).
    const auto& [client_id, length, value] = ids[i];
    // A process may hold several connections, so each match is kept. The list is made once: a
    // connection opened later counts as not the program's.
    if (XResGetClientPid(&ids[i]) == program) program_clients_.push_back(client_id.client);
  }
  XResClientIdsDestroy(count, ids);
  if (program_clients_.empty()) return;

  std::vector<XRecordRange*> ranges;
  auto core = [&](uint8_t opcode) {
    XRecordRange* r = XRecordAllocRange();
    r->core_requests.first = r->core_requests.last = opcode;
    ranges.push_back(r);
  };
  // An absent extension adds no range, and recording goes on without it.
  auto extension = [&](uint8_t opcode, uint8_t request) {
    if (opcode == 0) return;
    XRecordRange* r = XRecordAllocRange();
    r->ext_requests.ext_major.first = r->ext_requests.ext_major.last = opcode;
    r->ext_requests.ext_minor.first = r->ext_requests.ext_minor.last = request;
    ranges.push_back(r);
  };
  core(X_QueryPointer);
  core(X_WarpPointer);
  core(X_PutImage);
  core(X_CopyArea);
  extension(shm_, kShmPutImage);
  extension(xtest_, kFakeInput);
  extension(present_, kPresentPixmap);
  extension(present_, kPresentNotifyMsc);
  if (present_ != 0) {  // the extension's events are generic ones
    XRecordRange* r = XRecordAllocRange();
    r->delivered_events.first = r->delivered_events.last = GenericEvent;
    ranges.push_back(r);
  }
  // Other clients are recorded too; FromProgram tells them apart.
  XRecordClientSpec clients = XRecordAllClients;
  XRecordContext context =
      XRecordCreateContext(control, 0, &clients, 1, ranges.data(), int(ranges.size()));
  for (XRecordRange* r : ranges) XFree(r);
  if (context == 0) return;
  // The context must exist at the server before the data connection names it, and requests on two
  // connections have no order between them.
  XSync(control, False);
  XRecordInterceptProc intercept = [](char* closure, XRecordInterceptData* data) {
    Intercept(closure, data);
  };
  // Xlib keeps this pointer for the callbacks, so the object must stay at its address while the
  // context is enabled.
  if (!XRecordEnableContextAsync(Dpy(data_), context, intercept, reinterpret_cast<char*>(this))) {
    XRecordFreeContext(control, context);
    return;
  }
  context_ = context;
  Read();
}

// Disabling comes first, through the control connection. What is still queued is then handed to
// Intercept while the members are alive, and only after that is the context freed and the
// connections closed.
RequestLog::~RequestLog() {
  if (context_ != 0) {
    XRecordDisableContext(Dpy(control_), context_);
    XSync(Dpy(control_), False);
    XRecordProcessReplies(Dpy(data_));
    XRecordFreeContext(Dpy(control_), context_);
    XSync(Dpy(control_), False);
  }
  if (data_ != nullptr) XCloseDisplay(Dpy(data_));
  if (control_ != nullptr) XCloseDisplay(Dpy(control_));
}

// Byte offsets below are those of the requests and events in Present's protocol
// (presentproto.h): PresentPixmap's window 4, serial 12, options 40, target_msc 48, divisor
// 56, remainder 64; NotifyMSC's window 4, serial 8, target_msc 16, divisor 24, remainder 32;
// CompleteNotify's evtype 8, kind 10, mode 11, window 16, serial 20 (RECORD keeps an
// event's first 32 bytes). In the core protocol and MIT-SHM: PutImage's width 12, height
// 14; CopyArea's width 24, height 26; ShmPutImage's source width 20, height 22.
void RequestLog::Intercept(char* closure, void* raw) {
  auto* self = reinterpret_cast<RequestLog*>(closure);
  auto* data = static_cast<XRecordInterceptData*>(raw);
  const unsigned char* b = data->data;
  // RECORD counts in 4-byte units: a data_len of 18 gives 72 bytes, just enough for the 8-byte
  // remainder at offset 64.
  const size_t bytes = size_t(data->data_len) * 4;
  // A request starts as Picture, so the drawing branches leave What alone. For a delivered event,
  // id_base is the client that receives it.
  Request r{Asked::Picture, std::find(self->program_clients_.begin(), self->program_clients_.end(),
                                      data->id_base) != self->program_clients_.end()};
  bool known = false;
  if (data->category == XRecordFromClient && bytes >= 4) {
    const uint8_t major = b[0], minor = b[1];
    // The lower bound keeps an absent extension's opcode 0 from matching.
    const bool present = major >= kFirstExtension && major == self->present_;
    known = true;
    if (major == X_QueryPointer) {
      r.What = Asked::PointerRead;
    } else if (major == X_WarpPointer) {
      r.What = Asked::PointerWarp;
    } else if (major >= kFirstExtension && major == self->xtest_ && minor == kFakeInput) {
      r.What = Asked::FakeInput;
    } else if (present && minor == kPresentPixmap && bytes >= 72) {
      r.Presented = true;
      r.Window = At<uint32_t>(b, 4);
      r.Serial = At<uint32_t>(b, 12);
      r.Options = At<uint32_t>(b, 40);
      r.TargetMsc = At<uint64_t>(b, 48);
      r.Divisor = At<uint64_t>(b, 56);
      r.Remainder = At<uint64_t>(b, 64);
    } else if (present && minor == kPresentNotifyMsc && bytes >= 40) {
      r.What = Asked::BlankNotify;
      r.Window = At<uint32_t>(b, 4);
      r.Serial = At<uint32_t>(b, 8);
      r.TargetMsc = At<uint64_t>(b, 16);
      r.Divisor = At<uint64_t>(b, 24);
      r.Remainder = At<uint64_t>(b, 32);
    } else if (major == X_PutImage && bytes >= 16) {
      r.Width = At<uint16_t>(b, 12);
      r.Height = At<uint16_t>(b, 14);
    } else if (major == X_CopyArea && bytes >= 28) {
      r.Width = At<uint16_t>(b, 24);
      r.Height = At<uint16_t>(b, 26);
    } else if (major >= kFirstExtension && major == self->shm_ && minor == kShmPutImage &&
               bytes >= 24) {
      r.Width = At<uint16_t>(b, 20);  // the part of the segment's image drawn
      r.Height = At<uint16_t>(b, 22);
    } else {
      // Also reached by a request too short for its fields, which is dropped.
      known = false;
    }
  } else if (data->category == XRecordFromServer && bytes >= 32 && b[0] == GenericEvent &&
             self->present_ != 0 && b[1] == self->present_ &&
             At<uint16_t>(b, 8) == kPresentComplete) {
    known = true;
    r.What = Asked::Completion;
    r.Kind = b[10];
    r.Mode = b[11];
    r.Window = At<uint32_t>(b, 16);
    r.Serial = At<uint32_t>(b, 20);
    // The counter ends at byte 40, so an event cut to 32 bytes leaves Msc at its initial value.
    if (bytes >= 40) r.Msc = At<uint64_t>(b, 32);
  }
  if (known) self->requests_.push_back(r);
  // The callback owns the data, so each path must reach this line.
  XRecordFreeData(data);
}

// Does not wait for more data. A later call may grow the vector, which invalidates references to
// its elements.
const std::vector<Request>& RequestLog::Read() {
  if (context_ != 0) XRecordProcessReplies(Dpy(data_));
  return requests_;
}

int64_t RequestLog::Count(Asked what, bool from_program) {
  Read();
  return std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) {
    return r.What == what && r.FromProgram == from_program;
  });
}

// Counts the program's pointer reads after the newest entry that frame accepts, walking backwards.
// With a frame, a program read, another client's read and a program read, the result is 2. If no
// entry is a frame, the whole log is counted; an empty log gives 0.
int64_t TicksSinceLastFrame(const std::vector<Request>& log, bool (*frame)(const Request&)) {
  int64_t ticks = 0;
  for (size_t i = log.size(); i-- > 0;) {
    if (frame(log[i])) break;
    ticks += log[i].FromProgram && log[i].What == Asked::PointerRead;
  }
  return ticks;
}
