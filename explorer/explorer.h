#pragma once
// The explorer: one scene file shown in a picture that a person turns, moves and flies
// through, the same in the window and on the page. It holds the scene, the settings written
// over the file's (the panel's), the camera in its two modes, the traced lines, and draws a
// frame only when it would differ from the one shown. A front end turns its platform's
// events into these calls, traces the scenes it is asked for on its own threads or workers,
// and shows the picture, the panel and the texts. Toolkit-free.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/actions.h"
#include "explorer/edit_history.h"
#include "explorer/settings.h"
#include "flight/drag.h"
#include "flight/frame_key.h"
#include "geometry/camera.h"
#include "raster/image.h"
#include "raster/renderer.h"
#include "raster/scene_picture.h"
#include "raster/teaching_picture.h"
#include "request/trace_request.h"
#include "request/view_command.h"
#include "scene/contours.h"
#include "scene/scene_file.h"
#include "scene/scene_trace.h"

// The most charges a link carries.
inline constexpr size_t kLinkCharges = 100;

// The speed's range: from 1/1024 to 1024 times the viewers' step per tick.
inline constexpr int kSpeedDoublings = 10;

// A scene to trace, as the explorer asks for it.
struct TraceOrder {
  uint64_t generation = 0;  // handed back with the trace
  Scene scene;              // the file's scene with the panel's settings over it
  std::string source;       // the file it was read from
};

// A finished trace of an order.
struct TracedScene {
  uint64_t generation = 0;
  std::string source;
  Scene scene;
  Trace trace;                // in the colours the scene asks for
  PointArray strengthPoints;  // the same points coloured by strength, when the front end
                              // makes both (switching the colouring then traces nothing)
  double seconds = 0;         // the trace's wall-clock time
  int threads = 0;
};

enum class CameraMode { Orbit, Fly };

class Explorer {
 public:
  // both_colourings: the front end's traces carry strengthPoints as well.
  explicit Explorer(bool both_colourings);
  ~Explorer();
  Explorer(const Explorer&) = delete;
  Explorer& operator=(const Explorer&) = delete;

  // ---- the scene
  // Shows a scene read from source. A reload (the same file read again) keeps the camera and
  // the panel's settings; another scene starts at its own settings and its start view.
  // Either way the file's charges are the scene's, with no edits and no history.
  void Open(Scene file, std::string source, bool reload);
  const Scene& File() const { return file_; }
  const std::string& Source() const { return source_; }
  bool HasTrace() const { return shown_ != nullptr; }
  const TracedScene* Shown() const { return shown_.get(); }

  // ---- the panel
  SettingState Setting(SettingId id) const;
  // "" when the value was taken, else the refusal in one line; the value in use stays.
  std::string Set(SettingId id, double value);
  void Reset(SettingId id);
  void ResetAll();
  const SceneSettings& Overrides() const { return over_; }

  // ---- traces
  // The scene to trace once it changed since the last order; the front end traces it and
  // hands it back, and an order that is overtaken may be dropped.
  std::optional<TraceOrder> TakeOrder();
  // Whether an order is out whose trace has not come back.
  bool Tracing() const { return ordered_ > taken_; }
  // A trace of an order; one older than the trace shown is dropped. False when dropped.
  bool TakeTrace(std::unique_ptr<TracedScene> traced);
  // The scene of an order still out (for a front end that sends its workers less than the
  // scene); an empty scene for one that is not.
  Scene OrderedScene(uint64_t generation) const;

  // ---- the picture
  // The picture's size in device pixels and its pixels per metre at the device's ratio.
  void Resize(int32_t w, int32_t h, double pixels_per_unit);
  int32_t Width() const { return w_; }
  int32_t Height() const { return h_; }
  // Draws the frame into surface (of the picture's size; surface_id names the image, and
  // changes when it is another) when it would differ from the one drawn last there: true
  // when it drew.
  bool Draw(const Image& surface, uint64_t surface_id);
  // The next Draw draws even the frame drawn last (the front end lost or marked it).
  void Forget() { drawn_valid_ = false; }
  // The camera the picture is drawn through: the command's (CommandCamera).
  ViewCamera PictureCamera() const;

  // ---- the camera
  CameraMode Mode() const { return mode_; }
  void SetMode(CameraMode mode);
  const ViewCamera& Camera() const { return camera_; }
  const Vector3& Centre() const { return centre_; }
  // Places the camera (a link's): position and directions, updated.
  void SetCamera(const Vector3& pos, const Vector3& forward, const Vector3& up);
  // One tick of the display: flying, the camera turned by a pointer travel of (dx, dy)
  // device pixels at the ratio; in both modes moved by the keys held at the speed.
  void Tick(int64_t dx, int64_t dy, double device_pixel_ratio);
  // The movement keys (MoveBit). A key held with Ctrl or Shift that runs a command is a
  // chord, not a move: KeyDown says when such a chord may start, EndChord (when a command
  // ran) puts back the camera of that moment and returns true.
  bool KeyDown(uint32_t move_bit);
  void KeyUp(uint32_t move_bit);
  bool EndChord();
  void ReleaseKeys();  // the window lost the keyboard
  uint32_t Held() const { return held_ & ~chord_held_; }
  // Orbit-mode drags on the picture, device pixels at the ratio: the left button on a
  // charge's disc selects it and moves it, elsewhere it turns about the centre (a click
  // there clears the selection); the right button moves the picture. Flying, none.
  void Press(int32_t buttons, double x, double y);
  void Drag(int32_t buttons, double x, double y, double device_pixel_ratio);
  void Release();
  // Turns of the wheel (positive: away from the person, toward the scene).
  void Wheel(double steps);
  // Pinch and pan of two fingers: the distance between them grew by the factor; their
  // middle moved by (dx, dy) device pixels.
  void Pinch(double factor, double dx, double dy);
  // The point under device pixel (x, y) becomes the centre, the camera turned to it; false
  // when nothing is under it.
  bool CentreAt(double x, double y);
  // Frames the whole scene from the current direction (Z).
  void Frame();
  // The start view: the file's, or the framed start (Home).
  void Home();
  // Runs a command of the view or of building the scene (Command::Fly to Command::Redo and
  // Command::Leave); false for the front end's commands. An edit refused says why in
  // Refusal() until the next command.
  bool Run(::Command command);
  const std::string& Refusal() const { return refusal_; }

  // The flight's speed: metres per tick.
  double Step() const;
  bool ChangeSpeed(int32_t direction);

  // ---- building the scene
  // Where the pointer is over the picture (device pixels), or that it is not over it.
  void Hover(double x, double y);
  void HoverOut();
  // A charge of strength q under the pointer, on the plane through the charges' centre that
  // faces the camera (at the picture's centre when the pointer is not over it), selected.
  // "" or the refusal: an edit the scene's rules refuse changes nothing.
  std::string Place(double q);
  int32_t Selected() const { return selected_; }  // -1: none
  void Select(int32_t index);
  // A charge's values as the panel's table gives them.
  std::string ChangeCharge(int32_t index, const FieldCharge& charge);
  // The selected charge: its strength changed by by, its sign turned, or it removed.
  std::string ChangeStrength(double by);
  std::string Invert();
  std::string Remove();
  // Edits and settings, one step back or forward; false when there is none.
  bool Undo();
  bool Redo();
  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }
  // Edits not saved: charges changed since the scene was opened or saved.
  bool Edited() const { return edited_; }
  // The scene on the screen as a file would hold it: the charges, the settings in use and
  // the camera as its start view.
  Scene SceneToSave() const;
  // The saved scene becomes the file's: its values are no longer the panel's changes.
  void Saved(Scene saved, std::string source);
  // The field and the potential under the pointer, on the plane through the charges'
  // centre that faces the camera; "" when the pointer is not over the picture.
  std::string ProbeText() const;

  // ---- what it tells
  ViewDescription View() const;
  std::string CommandLine() const;  // the view as a fieldlines render command
  // The view as a link's fragment; an edited scene's charges too, up to kLinkCharges
  // (LinkNote then says the link cannot carry them).
  std::string Link() const;
  std::string LinkNote() const;
  // A link's fragment over the scene: its camera and its settings; the refusals of its
  // values in one line each ("" when all were taken).
  std::string ApplyLink(std::string_view fragment);
  std::string CameraText() const;
  std::string SceneText() const;    // "" until a trace is shown
  std::string RebuildText() const;  // "" until a trace is shown
  std::string SpeedText(double ticks_per_second) const;
  std::string ModeText() const;

  // The trace in the colours shown and the points drawn.
  const Trace* ShownTrace();
  const PointArray* ShownPoints() const;
  // The picture for handing out: whether the scene asks for it, its style and contours.
  bool Teaching() const;
  TeachingStyle TeachingLook();
  const std::vector<Equipotential>& Contours();
  const ScenePictureStyle& Look() const { return look_; }

  // Counts every change of what the frame is drawn from other than the camera.
  uint64_t Looks() const { return looks_; }
  // Threads a frame is drawn on (1 by default).
  void SetDrawThreads(int threads) { render_state_.Threads = threads; }

 private:
  // wanted_, look_ and the camera's view distance from the file and the settings; the
  // problem when the settings no longer suit the file.
  std::optional<std::string> Remake();
  void Changed(SettingId id);
  LineColouring ShownColouring() const;
  void StartView();
  void FrameStart();

  bool both_colourings_;
  Scene file_;
  std::string source_;
  bool have_file_ = false;
  SceneSettings over_;
  Scene wanted_;  // the scene the settings ask to trace
  ScenePictureStyle look_;
  LineColouring colour_ = LineColouring::Charges;
  uint64_t trace_key_ = 0;  // counts changes of wanted_ that need a trace
  uint64_t ordered_key_ = 0;
  uint64_t ordered_ = 0;  // the generation of the newest order, and of the newest taken
  uint64_t taken_ = 0;
  std::vector<TraceOrder> out_;  // orders not yet taken, oldest first
  std::unique_ptr<TracedScene> shown_;
  bool frame_pending_ = false;  // the next trace taken frames the start view

  int32_t w_ = 0, h_ = 0;
  double ppu_ = 0;
  CameraMode mode_ = CameraMode::Orbit;
  ViewCamera camera_;
  Vector3 centre_;
  int32_t doublings_ = 0;
  DragState drag_;
  double last_x_ = 0, last_y_ = 0;

  uint32_t held_ = 0;
  uint32_t chord_held_ = 0;
  ViewCamera chord_camera_;
  bool chord_open_ = false;

  uint64_t looks_ = 1;
  std::optional<std::string> problem_;  // the settings do not suit the file

  // Building the scene.
  std::string Edit(ChargeArray charges);  // the charges in place of the file's, or why not
  EditState Now() const { return {file_.charges, over_}; }
  void Restore(const EditState& state);
  std::optional<int32_t> ChargeUnder(double x, double y) const;
  std::optional<Vector3> OnPlane(double x, double y, const Vector3& through) const;
  // One step of the history before an edit; setting: the edit is a value of that setting.
  void Record(EditState before, std::optional<SettingId> setting = std::nullopt);
  EditHistory history_;
  std::optional<SettingId> merging_;  // the setting whose values the last step holds
  std::string refusal_;
  bool edited_ = false;
  int32_t selected_ = -1;
  bool hovering_ = false;
  double hover_x_ = 0, hover_y_ = 0;
  bool moving_ = false;        // the left button holds the selected charge
  bool moved_ = false;         // and it has moved since the press (one step of the history)
  bool click_clears_ = false;  // a press on empty space: a click there clears the selection
  FrameKey drawn_;
  bool drawn_valid_ = false;
  RenderState render_state_;
  ImageBuffer teaching_scratch_;
  Trace strength_trace_;
  uint64_t strength_trace_of_ = 0;
  double strength_low_ = 0, strength_high_ = 0;  // the colour bar's range of the trace shown
  uint64_t strength_range_of_ = 0;
  std::vector<Equipotential> contours_;
  uint64_t contours_of_ = 0;
  int32_t contours_w_ = 0, contours_h_ = 0;
};
