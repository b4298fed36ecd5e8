#pragma once
// A window that does nothing with any event: tests and benchmarks derive from it and
// override only the events they need.

#include "platform/core/toolkit.h"

class IgnoringEvents : public WindowEvents {
 public:
  void Form_Load() override {}
  void Form_Resize() override {}
  void Form_Unload() override {}
  void Form_KeyDown(int32_t) override {}
  void Control_Resize(ControlId) override {}
  void Pic_MouseDown(int32_t, float, float) override {}
  void Pic_MouseMove(int32_t, float, float) override {}
  void Pic_MouseUp(int32_t, float, float) override {}
  void Scroll_Change(ControlId) override {}
  void Scroll_Scroll(ControlId) override {}
  void Button_Click(ControlId) override {}
  void Menu_Click(MenuId) override {}
  void Timer1_Timer() override {}
  void Terminate() override {}
};
