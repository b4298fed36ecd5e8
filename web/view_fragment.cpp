/*
 * Writes a view description as one string of key=value pairs joined by &, with each vector as
 * three comma-separated numbers. Every key is written on every call, whatever its value.
 */
#include "web/view_fragment.h"

namespace {

std::string Vector(const Vector3& v) {
  return ExactNumber(v.x) + "," + ExactNumber(v.y) + "," + ExactNumber(v.z);
}

}  // namespace

std::string ViewFragment(const ViewDescription& view) {
  std::string fragment = "pos=" + Vector(view.pos);
  fragment += "&forward=" + Vector(view.forward);
  fragment += "&up=" + Vector(view.up);
  fragment += "&view-distance=" + ExactNumber(view.viewDistance);
  fragment += "&step=" + ExactNumber(view.step);
  fragment += "&power=" + ExactNumber(view.power);
  fragment += "&lines=" + std::to_string(view.lines);
  fragment += "&renderer=" + std::string(SceneRendererName(view.renderer));
  // Flags become 1 or 0; swap-eyes and eye-distance stay in even when anaglyph is 0, so the link
  // still carries them.
  fragment += "&anaglyph=" + std::string(view.anaglyph ? "1" : "0");
  fragment += "&swap-eyes=" + std::string(view.swapEyes ? "1" : "0");
  fragment += "&eye-distance=" + ExactNumber(view.eyeDistance);
  fragment += "&colour=" + std::string(LineColouringName(view.colour));
  return fragment;
}
