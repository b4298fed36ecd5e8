#pragma once
// A window that hands every event on to another (the viewer under test): a test derives
// from it and overrides only the events it watches, calling the base to hand them on.

#include "platform/core/toolkit.h"

class ForwardingEvents : public WindowEvents {
 public:
  explicit ForwardingEvents(WindowEvents& to) : to_(to) {}

  void Form_Load() override { to_.Form_Load(); }
  void Form_Resize() override { to_.Form_Resize(); }
  void Form_Unload() override { to_.Form_Unload(); }
  void Form_KeyDown(int32_t key) override { to_.Form_KeyDown(key); }
  void Control_Resize(ControlId id) override { to_.Control_Resize(id); }
  void Pic_MouseDown(int32_t b, float x, float y) override { to_.Pic_MouseDown(b, x, y); }
  void Pic_MouseMove(int32_t b, float x, float y) override { to_.Pic_MouseMove(b, x, y); }
  void Pic_MouseUp(int32_t b, float x, float y) override { to_.Pic_MouseUp(b, x, y); }
  void Scroll_Change(ControlId id) override { to_.Scroll_Change(id); }
  void Scroll_Scroll(ControlId id) override { to_.Scroll_Scroll(id); }
  void Button_Click(ControlId id) override { to_.Button_Click(id); }
  void Menu_Click(MenuId id) override { to_.Menu_Click(id); }
  void Timer1_Timer() override { to_.Timer1_Timer(); }
  void Terminate() override { to_.Terminate(); }

 private:
  WindowEvents& to_;
};
