#pragma once
// A viewer on the scripted toolkit, with a spy between the two that notes the window's state
// as each event arrives, so that tests can check what held at every step of a sequence.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/scripted_toolkit.h"
#include "testing/program_name.h"
#include "viewer/frm3D.h"
#include "viewer/window_definition.h"

// The window's state when an event arrived, before its handler ran.
struct EventNote {
  std::string Event;
  std::string Tag;
  bool HasSurface = false;
  int32_t SurfaceW = 0;
  int32_t SurfaceH = 0;
  size_t PointCount = 0;
  Vector3 Forward;
  double PixelsPerUnit = 0;
  double ViewDistance = 0;
  int32_t Refreshes = 0;  // of the picture that shows the surface
};

class EventSpy final : public WindowEvents {
 public:
  EventSpy(frm3D& viewer, ScriptedToolkit& toolkit, ControlId shown)
      : viewer_(viewer), toolkit_(toolkit), shown_(shown) {}

  std::vector<EventNote> Notes;

  void Form_Load() override {
    Note("Form_Load");
    viewer_.Form_Load();
  }
  void Form_Resize() override {
    Note("Form_Resize");
    viewer_.Form_Resize();
  }
  void Form_Unload() override {
    Note("Form_Unload");
    viewer_.Form_Unload();
  }
  void Form_KeyDown(int32_t k) override {
    Note("Form_KeyDown " + std::to_string(k));
    viewer_.Form_KeyDown(k);
  }
  void Control_Resize(ControlId id) override {
    Note(std::string("Control_Resize ") + ControlName(id));
    viewer_.Control_Resize(id);
  }
  void Pic_MouseDown(int32_t b, float x, float y) override {
    Note("Pic_MouseDown");
    viewer_.Pic_MouseDown(b, x, y);
  }
  void Pic_MouseMove(int32_t b, float x, float y) override {
    Note("Pic_MouseMove");
    viewer_.Pic_MouseMove(b, x, y);
  }
  void Pic_MouseUp(int32_t b, float x, float y) override {
    Note("Pic_MouseUp");
    viewer_.Pic_MouseUp(b, x, y);
  }
  void Scroll_Change(ControlId id) override {
    Note(std::string("Scroll_Change ") + ControlName(id));
    viewer_.Scroll_Change(id);
  }
  void Scroll_Scroll(ControlId id) override {
    Note(std::string("Scroll_Scroll ") + ControlName(id));
    viewer_.Scroll_Scroll(id);
  }
  void Button_Click(ControlId id) override {
    Note(std::string("Button_Click ") + ControlName(id));
    viewer_.Button_Click(id);
  }
  void Menu_Click(MenuId id) override {
    Note("Menu_Click");
    viewer_.Menu_Click(id);
  }
  void Timer1_Timer() override {
    Note("Timer1_Timer");
    viewer_.Timer1_Timer();
  }
  void Terminate() override {
    Note("Terminate");
    viewer_.Terminate();
  }

  // The note of the first event of that name.
  const EventNote& First(const std::string& event) const {
    for (const EventNote& n : Notes)
      if (n.Event == event) return n;
    throw std::logic_error("no event " + event);
  }

  std::vector<std::string> Events() const {
    std::vector<std::string> names;
    for (const EventNote& n : Notes) names.push_back(n.Event);
    return names;
  }

 private:
  void Note(std::string event) {
    const ProgramState& program = viewer_.Program();
    const PixelSurface& surface = viewer_.Surface();
    Notes.push_back({std::move(event), viewer_.Tag(), surface.hDIB != 0, surface.w, surface.h,
                     viewer_.Points().size(), program.Camera.Forward, program.Camera.PixelsPerUnit,
                     program.Camera.ViewDistance, toolkit_.Control(shown_).Refreshes});
  }

  frm3D& viewer_;
  ScriptedToolkit& toolkit_;
  ControlId shown_;
};

// The picture that shows the surface: the display control's own picture in stereoview.
inline ControlId ShownPicture(const ProgramVariant& variant) {
  return variant.Window == WindowKind::Stereo ? ControlId::DisplayPic : ControlId::Pic;
}

// Toolkit first, so that the window goes before it.
struct ViewerRig {
  explicit ViewerRig(const ProgramVariant& variant)
      : Variant(variant), Toolkit(MakeWindowDefinition(variant)),
        Viewer(MakeViewer(Toolkit, variant)), Spy(*Viewer, Toolkit, ShownPicture(variant)) {
    Toolkit.SetWindowEvents(&Spy);
  }

  ScriptedControl& Shown() { return Toolkit.Control(ShownPicture(Variant)); }
  ScriptedState& State() { return Toolkit.State(); }

  const ProgramVariant& Variant;
  ScriptedToolkit Toolkit;
  std::unique_ptr<frm3D> Viewer;
  EventSpy Spy;
};
