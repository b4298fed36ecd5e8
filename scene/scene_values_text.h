#pragma once
// The values of a scene file as TOML text, each written so that the reader takes it back
// as exactly the same value.

#include <optional>
#include <string>
#include <string_view>

#include "base/records.h"

// The shortest text that reads back as the same double, always a TOML float: "1.0",
// "-0.1", "1e-9", "-0.0". value is finite.
std::string SceneNumberToml(double value);
// "[x, y, z]" of three such numbers.
std::string SceneVectorToml(const Vector3& v);
// "#rrggbb" in quotes; the fourth byte is not written.
std::string SceneColourToml(const RGBQUAD& colour);
// A basic string in quotes, with '"', '\' and the control characters escaped; nothing when
// text is not valid UTF-8, which no TOML file can hold.
std::optional<std::string> SceneStringToml(std::string_view text);
