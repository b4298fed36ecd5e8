#pragma once
// What the Qt backend tests share: a WindowEvents that logs every event and lets a test hook
// into any of them, and a bitmap section; with the wait for a condition that keeps Qt's
// event loop running and the message-box answer of testing/ (test_support_qt).

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/bitmaps.h"
#include "platform/core/toolkit.h"
#include "platform/qt/frame_clock.h"
#include "testing/qt_wait.h"

// Every event the toolkit delivered, in order ("Control_Resize 0" names the ControlId).
struct LoggingEvents final : WindowEvents {
  std::vector<std::string> Log;
  int32_t Ticks = 0;
  int32_t Terminations = 0;
  std::function<void()> OnLoad, OnResize, OnUnload, OnTick;
  std::function<void(ControlId)> OnControlResize, OnChange, OnScroll, OnButton;
  std::function<void(MenuId)> OnMenu;
  std::function<void(int32_t)> OnKeyDown;

  static std::string Id(ControlId id) { return std::to_string(int(id)); }

  void Form_Load() override {
    Log.push_back("Form_Load");
    if (OnLoad) OnLoad();
  }
  void Form_Resize() override {
    Log.push_back("Form_Resize");
    if (OnResize) OnResize();
  }
  void Form_Unload() override {
    Log.push_back("Form_Unload");
    if (OnUnload) OnUnload();
  }
  void Form_KeyDown(int32_t key) override {
    Log.push_back("Form_KeyDown " + std::to_string(key));
    if (OnKeyDown) OnKeyDown(key);
  }
  void Control_Resize(ControlId id) override {
    Log.push_back("Control_Resize " + Id(id));
    if (OnControlResize) OnControlResize(id);
  }
  void Pic_MouseDown(int32_t b, float x, float y) override { Mouse("Pic_MouseDown", b, x, y); }
  void Pic_MouseMove(int32_t b, float x, float y) override { Mouse("Pic_MouseMove", b, x, y); }
  void Pic_MouseUp(int32_t b, float x, float y) override { Mouse("Pic_MouseUp", b, x, y); }
  void Scroll_Change(ControlId id) override {
    Log.push_back("Scroll_Change " + Id(id));
    if (OnChange) OnChange(id);
  }
  void Scroll_Scroll(ControlId id) override {
    Log.push_back("Scroll_Scroll " + Id(id));
    if (OnScroll) OnScroll(id);
  }
  void Button_Click(ControlId id) override {
    Log.push_back("Button_Click " + Id(id));
    if (OnButton) OnButton(id);
  }
  void Menu_Click(MenuId id) override {
    Log.push_back("Menu_Click " + std::to_string(int(id)));
    if (OnMenu) OnMenu(id);
  }
  void Timer1_Timer() override {
    ++Ticks;
    if (OnTick) OnTick();
  }
  void Terminate() override {
    ++Terminations;
    Log.push_back("Terminate");
  }

  void Mouse(const char* name, int32_t b, float x, float y) {
    Log.push_back(std::string(name) + " " + std::to_string(b) + " " + std::to_string(int(x)) + " " +
                  std::to_string(int(y)));
  }
  int32_t Count(const std::string& entry) const {
    int32_t n = 0;
    for (const std::string& e : Log) n += e == entry;
    return n;
  }
};

// A top-down 32-bit w x h bitmap section made on dc; bits receives its memory.
inline HBITMAP MakeBitmap(HDC dc, int32_t w, int32_t h, void** bits) {
  BitmapInfo info;
  info.bmiHeader.biSize = sizeof(BitmapInfoHeader);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biSizeImage = uint32_t(w * h * 4);
  return CreateBitmapSection(dc, info, bits);
}

// The ticks the toolkit's clock has had due from now on, whether or not they reached the
// viewer.
struct DueCounter {
  const FrameClock& Clock;
  const int64_t From;
  explicit DueCounter(const FrameClock& clock) : Clock(clock), From(clock.Due()) {}
  int64_t Count() const { return Clock.Due() - From; }
};

// Once a modal widget of type T is open and the clock has had `due` more ticks due while it
// is, calls answer on it.
template <typename T>
void AnswerModalAfterTicksDue(const FrameClock& clock, int64_t due,
                              std::function<void(T*)> answer) {
  auto* poll = new QTimer;
  auto* since = new int64_t(-1);  // the clock's count when the modal was first seen open
  QObject::connect(poll, &QTimer::timeout, [=, &clock] {
    auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (modal == nullptr) {
      *since = -1;  // only ticks due while the modal is open count
      return;
    }
    if (*since < 0) *since = clock.Due();
    if (clock.Due() - *since < due) return;
    poll->stop();
    poll->deleteLater();
    delete since;
    answer(modal);
  });
  poll->start(2);
}
