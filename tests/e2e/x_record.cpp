#include "tests/e2e/x_record.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/record.h>

#include <algorithm>

namespace {

Display* Dpy(void* d) { return static_cast<Display*>(d); }

uint8_t MajorOpcode(Display* d, const char* extension) {
  int major = 0, event = 0, error = 0;
  return XQueryExtension(d, extension, &major, &event, &error) ? uint8_t(major) : 0;
}

constexpr uint8_t kShmPutImage = 3;       // MIT-SHM's minor opcode
constexpr uint8_t kFakeInput = 2;         // XTEST's
constexpr uint8_t kPresentPixmap = 1;     // Present's
constexpr uint8_t kFirstExtension = 128;  // major opcodes from here on are extensions'

}  // namespace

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
  for (long i = 0; i < count; ++i)
    if (XResGetClientPid(&ids[i]) == program) program_clients_.push_back(ids[i].spec.client);
  XResClientIdsDestroy(count, ids);
  if (program_clients_.empty()) return;

  std::vector<XRecordRange*> ranges;
  auto core = [&](uint8_t opcode) {
    XRecordRange* r = XRecordAllocRange();
    r->core_requests.first = r->core_requests.last = opcode;
    ranges.push_back(r);
  };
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
  XRecordClientSpec clients = XRecordAllClients;
  XRecordContext context =
      XRecordCreateContext(control, 0, &clients, 1, ranges.data(), int(ranges.size()));
  for (XRecordRange* r : ranges) XFree(r);
  if (context == 0) return;
  XSync(control, False);
  XRecordInterceptProc intercept = [](char* closure, XRecordInterceptData* data) {
    Intercept(closure, data);
  };
  if (!XRecordEnableContextAsync(Dpy(data_), context, intercept, reinterpret_cast<char*>(this))) {
    XRecordFreeContext(control, context);
    return;
  }
  context_ = context;
  Read();
}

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

void RequestLog::Intercept(char* closure, void* raw) {
  auto* self = reinterpret_cast<RequestLog*>(closure);
  auto* data = static_cast<XRecordInterceptData*>(raw);
  if (data->category == XRecordFromClient && data->data_len > 0) {
    const uint8_t major = data->data[0];
    const uint8_t minor = data->data[1];
    const bool from_program =
        std::find(self->program_clients_.begin(), self->program_clients_.end(), data->id_base) !=
        self->program_clients_.end();
    bool known = true;
    Asked what = Asked::Picture;
    if (major == X_QueryPointer) {
      what = Asked::PointerRead;
    } else if (major == X_WarpPointer) {
      what = Asked::PointerWarp;
    } else if (major >= kFirstExtension && major == self->xtest_ && minor == kFakeInput) {
      what = Asked::FakeInput;
    } else {
      known = major == X_PutImage || major == X_CopyArea ||
              (major >= kFirstExtension && (major == self->shm_ || major == self->present_));
    }
    if (known) self->requests_.push_back({what, from_program});
  }
  XRecordFreeData(data);
}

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
