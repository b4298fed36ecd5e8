// A pointer for the Wayland tests: a client of the compositor's virtual pointer
// (zwlr_virtual_pointer_manager_v1) that moves and clicks as a mouse does. It keeps one
// pointer device on the seat while it runs and reads commands, one a line, on standard input:
//   move DX DY         relative motion, as a mouse sends it (pixels, fractions allowed)
//   to X Y W H         absolute motion to (X, Y) of a W x H output
//   press B / release B  button B (1 left, 2 middle, 3 right)
//   sync               answers "ok" on standard output once the compositor has seen it all
// It prints "ready" once the pointer exists, and ends at the end of its input.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
  wl_seat* Seat = nullptr;
  zwlr_virtual_pointer_manager_v1* Manager = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && g->Seat == nullptr) {
    g->Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    g->Manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}

void GlobalRemoved(void*, wl_registry*, uint32_t) {}

uint32_t Now() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t ButtonCode(int button) {
  switch (button) {
    case 1: return BTN_LEFT;
    case 2: return BTN_MIDDLE;
    default: return BTN_RIGHT;
  }
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
    return 1;
  }
  Globals g;
  static const wl_registry_listener listener = {Global, GlobalRemoved};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &g);
  wl_display_roundtrip(display);
  if (g.Manager == nullptr) {
    std::fprintf(stderr,
                 "virtual_pointer: the compositor has no zwlr_virtual_pointer_manager_v1\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.Manager, g.Seat);
  wl_display_roundtrip(display);
  std::cout << "ready" << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "move") {
      double dx = 0, dy = 0;
      in >> dx >> dy;
      zwlr_virtual_pointer_v1_motion(pointer, Now(), wl_fixed_from_double(dx),
                                     wl_fixed_from_double(dy));
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (command == "to") {
      uint32_t x = 0, y = 0, w = 1, h = 1;
      in >> x >> y >> w >> h;
      zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), x, y, w, h);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (command == "press" || command == "release") {
      int button = 1;
      in >> button;
      zwlr_virtual_pointer_v1_button(
          pointer, Now(), ButtonCode(button),
          command == "press" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (command == "sync") {
      if (wl_display_roundtrip(display) < 0) return 1;
      std::cout << "ok" << std::endl;
      continue;
    }
    if (wl_display_flush(display) < 0) return 1;
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
