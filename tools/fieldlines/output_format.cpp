/*
 * Ties each output format to its name, extension and binary flag in one table, and answers lookups
 * by scanning that table or the per-verb lists beside it. A name is resolved within one verb's
 * list, but an extension is resolved over the whole table, so a caller starting from an extension
 * still has to check that the verb suits it.
 */
#include "tools/fieldlines/output_format.h"

#include <algorithm>
#include <filesystem>

namespace {

// A new OutputFormat needs a row here, because InfoOf answers with the first row, raw, for a value
// it cannot find.
constexpr FormatInfo kFormats[] = {
    {OutputFormat::Raw, "raw", ".raw", true},    {OutputFormat::Ply, "ply", ".ply", true},
    {OutputFormat::Csv, "csv", ".csv", false},   {OutputFormat::Png, "png", ".png", true},
    {OutputFormat::Text, "text", ".txt", false}, {OutputFormat::Json, "json", ".json", false},
    {OutputFormat::Mp4, "mp4", ".mp4", true},    {OutputFormat::Svg, "svg", ".svg", false},
    {OutputFormat::Pdf, "pdf", ".pdf", true},
};

constexpr OutputFormat kTraceFormats[] = {OutputFormat::Ply, OutputFormat::Csv, OutputFormat::Raw};
constexpr OutputFormat kRenderFormats[] = {OutputFormat::Png, OutputFormat::Raw};
constexpr OutputFormat kStatsFormats[] = {OutputFormat::Text, OutputFormat::Json};

}  // namespace

const FormatInfo& InfoOf(OutputFormat format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return f;
  return kFormats[0];
}

std::span<const OutputFormat> FormatsOf(Verb verb) {
  switch (verb) {
    case Verb::Trace: return kTraceFormats;
    case Verb::Render: return kRenderFormats;
    case Verb::Stats: return kStatsFormats;
  }
  return kTraceFormats;
}

std::string FormatNames(Verb verb) {
  const std::span<const OutputFormat> formats = FormatsOf(verb);
  std::string names;
  for (size_t k = 0; k < formats.size(); ++k) {
    // With three names, k = 1 adds ", " and k = 2, the last, adds " or "; with two names only " or
    // " appears.
    if (k > 0) names += k + 1 == formats.size() ? " or " : ", ";
    names += InfoOf(formats[k]).name;
  }
  return names;
}

std::optional<OutputFormat> FormatNamed(Verb verb, std::string_view name) {
  for (OutputFormat f : FormatsOf(verb))
    if (InfoOf(f).name == name) return f;
  return std::nullopt;
}

std::string ExtensionOf(std::string_view path) {
  std::string ext = std::filesystem::path(path).filename().extension().string();
  // Folds only A to Z, so the result does not depend on the locale: ".PNG" becomes ".png".
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return ext;
}

std::optional<OutputFormat> FormatOfExtension(std::string_view extension) {
  for (const FormatInfo& f : kFormats)
    if (f.extension == extension) return f.format;
  return std::nullopt;
}
