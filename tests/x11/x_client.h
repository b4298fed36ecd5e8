#pragma once
// Another client of the test's private X server, over plain libxcb: it makes the windows
// the presenter puts into, and reads back what the server shows, the pointer and atoms.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

class XClient {
 public:
  XClient() : c_(xcb_connect(nullptr, nullptr)) {}
  ~XClient() { xcb_disconnect(c_); }
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool Ok() const { return xcb_connection_has_error(c_) == 0; }
  const xcb_screen_t* Screen() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data; }

  // A mapped window of the screen's depth, filled with background (0x00RRGGBB), that no
  // window manager moves or decorates.
  xcb_window_t MapWindow(int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t background,
                         uint16_t window_class = XCB_WINDOW_CLASS_INPUT_OUTPUT) {
    const xcb_window_t window = xcb_generate_id(c_);
    const bool output = window_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    const uint32_t mask =
        output ? XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT : XCB_CW_OVERRIDE_REDIRECT;
    const uint32_t with_background[] = {background, 1};
    const uint32_t without[] = {1};
    xcb_create_window(c_, output ? XCB_COPY_FROM_PARENT : 0, window, Screen()->root, x, y, w, h, 0,
                      window_class, XCB_COPY_FROM_PARENT, mask, output ? with_background : without);
    xcb_map_window(c_, window);
    Sync();
    return window;
  }

  // The window's w x h pixels at (x, y), 0x00RRGGBB, rows top to bottom; empty on an error.
  std::vector<uint32_t> Pixels(xcb_window_t window, int16_t x, int16_t y, uint16_t w, uint16_t h) {
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, w, h, ~0u), nullptr);
    std::vector<uint32_t> pixels;
    if (reply == nullptr) return pixels;
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply));
    if (size_t(xcb_get_image_data_length(reply)) == size_t(w) * h * 4)
      for (size_t i = 0; i < size_t(w) * h; ++i) pixels.push_back(data[i] & 0xFFFFFFu);
    std::free(reply);
    return pixels;
  }

  // The pointer on the root window, or (-1, -1).
  std::pair<int, int> Pointer() {
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c_, xcb_query_pointer(c_, Screen()->root), nullptr);
    std::pair<int, int> p{-1, -1};
    if (reply != nullptr) p = {reply->root_x, reply->root_y};
    std::free(reply);
    return p;
  }

  xcb_atom_t Intern(const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
  }

  // Waits until the server has carried out every request sent so far.
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

 private:
  xcb_connection_t* c_;
};
