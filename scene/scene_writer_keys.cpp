// Each key of a scene file with its value's text and whether it changed.

#include "scene/scene_writer_keys.h"

#include <cmath>

#include "scene/scene_difference.h"
#include "scene/scene_values_text.h"

namespace {

// The overloads give numbers, vectors and optional numbers one name, so the lists below compare by
// the same rules that SceneDifference's header supplies, not by a plain ==.
bool Same(double a, double b) { return SameNumber(a, b); }
bool Same(const Vector3& a, const Vector3& b) { return SameVector(a, b); }
// Two unset values are the same, and an unset one differs from any set one, 0.0 included. Both are
// dereferenced only once a is known to be set and b to match it.
bool Same(const std::optional<double>& a, const std::optional<double>& b) {
  return a.has_value() == b.has_value() && (!a || Same(*a, *b));
}

// Nothing is escaped here, so name must hold no quote, backslash or control character. Free text
// such as the scene's name goes through SceneStringToml instead.
std::string Quoted(std::string_view name) { return '"' + std::string(name) + '"'; }
std::string Boolean(bool value) { return value ? "true" : "false"; }

// An unset value gives no text: KeyLines then skips the key, and Editor::Table takes its lines out
// if the original has them.
std::optional<std::string> OptionalNumber(const std::optional<double>& value) {
  if (!value) return std::nullopt;
  return SceneNumberToml(*value);
}

}  // namespace

// was is a default FieldSettings for a clean file and the original's settings for an edit. The
// order of the entries is the order in which new keys are written.
std::vector<SceneKeyValue> FieldKeyValues(const FieldSettings& now, const FieldSettings& was) {
  std::optional<std::string> bound;  // no bound: the key left out
  // SceneNumberToml needs a finite value. When a bound of 50.0 becomes infinite, the entry is
  // changed but has no text, so the key is removed.
  if (std::isfinite(now.bound)) bound = SceneNumberToml(now.bound);
  return {
      {"power", !Same(now.power, was.power), SceneNumberToml(now.power)},
      {"step", !Same(now.step, was.step), SceneNumberToml(now.step)},
      {"integrator", now.integrator != was.integrator, Quoted(IntegratorName(now.integrator))},
      {"tolerance", !Same(now.tolerance, was.tolerance), SceneNumberToml(now.tolerance)},
      {"charge_unit", !Same(now.chargeUnit, was.chargeUnit), SceneNumberToml(now.chargeUnit)},
      {"max_points", now.maxPoints != was.maxPoints, std::to_string(now.maxPoints)},
      {"seeding", now.seeding != was.seeding, Quoted(SeedingName(now.seeding))},
      {"lines", now.lines != was.lines, std::to_string(now.lines)},
      {"radius", !Same(now.radius, was.radius), OptionalNumber(now.radius)},
      {"plane", !Same(now.plane, was.plane), SceneVectorToml(now.plane)},
      {"equipotentials", now.equipotentials != was.equipotentials,
       std::to_string(now.equipotentials)},
      {"bound", !Same(now.bound, was.bound), bound},
      {"colour", now.colour != was.colour, Quoted(LineColouringName(now.colour))},
      {"accuracy", !Same(now.accuracy, was.accuracy), SceneNumberToml(now.accuracy)},
  };
}

// A view that becomes placed at the default pos still needs all three vectors written, so a change
// of placed alone marks them as changed. Going back to unplaced marks them too, now without text,
// which removes their keys.
std::vector<SceneKeyValue> ViewKeyValues(const StartView& now, const StartView& was) {
  // pos, forward and up are written exactly when the view is placed.
  const bool placing = now.placed != was.placed;
  const auto placed = [&](const Vector3& v) -> std::optional<std::string> {
    if (!now.placed) return std::nullopt;
    return SceneVectorToml(v);
  };
  // Unset is a third state: false is written as "false", while unset leaves the key out.
  std::optional<std::string> colour_bar;
  if (now.colourBar) colour_bar = Boolean(*now.colourBar);
  return {
      {"pos", placing || !Same(now.pos, was.pos), placed(now.pos)},
      {"forward", placing || !Same(now.forward, was.forward), placed(now.forward)},
      {"up", placing || !Same(now.up, was.up), placed(now.up)},
      {"renderer", now.renderer != was.renderer, Quoted(SceneRendererName(now.renderer))},
      {"view_distance", !Same(now.viewDistance, was.viewDistance),
       OptionalNumber(now.viewDistance)},
      {"anaglyph", now.anaglyph != was.anaglyph, Boolean(now.anaglyph)},
      {"eye_distance", !Same(now.eyeDistance, was.eyeDistance), OptionalNumber(now.eyeDistance)},
      {"arrows", now.arrows != was.arrows, Boolean(now.arrows)},
      {"background", now.background != was.background, Quoted(PaperName(now.background))},
      {"labels", now.labels != was.labels, Boolean(now.labels)},
      {"title", now.title != was.title, Boolean(now.title)},
      {"legend", now.legend != was.legend, Boolean(now.legend)},
      {"colour_bar", now.colourBar != was.colourBar, colour_bar},
      {"scale_bar", now.scaleBar != was.scaleBar, Boolean(now.scaleBar)},
  };
}

// With was null the charge is new, so at and q are written even when zero.
std::vector<SceneKeyValue> ChargeKeyValues(const FieldCharge& now, const FieldCharge* was) {
  // A new charge is compared with the default colour and gets a colour key only if it differs. In
  // an edit, a colour set back to the default differs from the original's and is written out.
  const RGBQUAD was_colour = was ? was->Colour : kDefaultChargeColour;
  return {
      {"at", !was || !Same(now.Position, was->Position), SceneVectorToml(now.Position)},
      {"q", !was || !Same(now.Charge, was->Charge), SceneNumberToml(now.Charge)},
      {"colour", !(now.Colour == was_colour), SceneColourToml(now.Colour)},
  };
}
