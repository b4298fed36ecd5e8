#pragma once
// The scenes the teaching tests share: a dipole and a quadrupole seeded in a plane.

#include <gtest/gtest.h>

#include <string>

#include "scene/scene_file.h"
#include "scene/scene_trace.h"

inline Scene ParsedScene(const std::string& text) {
  SceneResult r = ParseSceneText(text, "t.toml");
  if (const auto* e = std::get_if<SceneError>(&r)) ADD_FAILURE() << e->Describe();
  return std::holds_alternative<Scene>(r) ? std::get<Scene>(r) : Scene{};
}

inline Trace TracedOf(const Scene& setup) {
  Trace t;
  EXPECT_TRUE(TraceScene(setup, 2, t));
  return t;
}

// +1 at -0.1 x and -1 at +0.1 x in the x-y plane.
inline std::string DipoleText(const std::string& field = "") {
  return "[field]\nseeding = \"plane\"\nlines = 12\nstep = 0.005\nbound = 1.5\n" + field +
         "[[charge]]\nat = [-0.1, 0, 0]\nq = 1\n[[charge]]\nat = [0.1, 0, 0]\nq = -1\n";
}

// The linear quadrupole -1, +2, -1 along the x axis, 0.2 m apart: its own mirror image in
// both axes.
inline std::string QuadrupoleText(const std::string& field = "") {
  return "[field]\nseeding = \"plane\"\nlines = 12\nstep = 0.005\nbound = 1.5\n" + field +
         "[[charge]]\nat = [-0.2, 0, 0]\nq = -1\n[[charge]]\nat = [0, 0, 0]\nq = 2\n"
         "[[charge]]\nat = [0.2, 0, 0]\nq = -1\n";
}
