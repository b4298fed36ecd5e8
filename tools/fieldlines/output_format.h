#pragma once
// The formats the tool writes, their names and file extensions, and which verb writes
// which: the one table behind --format, the extension of --out and the terminal check.

#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class Verb { Trace, Render, Stats };

enum class OutputFormat {
  Raw,   // trace: 28 bytes a point; render: 4 bytes a pixel
  Ply,   // trace
  Csv,   // trace
  Png,   // render
  Text,  // stats
  Json,  // stats
  Mp4,   // render of a flight: the frames as a video through ffmpeg
  Svg,   // render of a scene file's one picture: a vector figure
  Pdf,   // the same through cairo
};

struct FormatInfo {
  OutputFormat format;
  std::string_view name;       // as --format takes it
  std::string_view extension;  // as --out ends, with the dot
  bool binary;                 // never written to a terminal
};

const FormatInfo& InfoOf(OutputFormat format);

// The formats a verb writes to one output, the default first (mp4 is render's only with a
// flight, and is left out here).
std::span<const OutputFormat> FormatsOf(Verb verb);

// "ply, csv or raw": the names a verb accepts, for messages.
std::string FormatNames(Verb verb);

// The format --format names, if the verb writes it.
std::optional<OutputFormat> FormatNamed(Verb verb, std::string_view name);

// The extension of a file name, lower case with its dot ("" when it has none; a leading dot
// of a hidden file does not count).
std::string ExtensionOf(std::string_view path);

// The format an extension means, whatever the verb; nullopt for an extension of none.
std::optional<OutputFormat> FormatOfExtension(std::string_view extension);
