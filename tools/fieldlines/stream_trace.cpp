#include "tools/fieldlines/stream_trace.h"

#include <malloc.h>

#include <atomic>
#include <span>
#include <utility>

#include "formats/ordered_lines.h"
#include "formats/point_formats.h"
#include "tools/fieldlines/progress.h"
#include "tools/fieldlines/teaching_render.h"

namespace {

// How a run of points that belong to one line (-1: the markers) is appended.
enum class Rows { Raw, PlyPoints, CsvPoints, PlyScene, CsvScene };

Rows RowsOf(const ToolRequest& request, const TraceJob& job) {
  if (request.format == OutputFormat::Raw) return Rows::Raw;
  const bool csv = request.format == OutputFormat::Csv;
  if (job.program != nullptr) return csv ? Rows::CsvPoints : Rows::PlyPoints;
  return csv ? Rows::CsvScene : Rows::PlyScene;
}

void AppendRows(Rows rows, std::string& out, std::span<const TracePoint> points, int32_t line,
                std::span<const double> strength) {
  switch (rows) {
    case Rows::Raw: AppendRawPoints(out, points); return;
    case Rows::PlyPoints: AppendPlyPoints(out, points); return;
    case Rows::CsvPoints: AppendCsvPoints(out, points); return;
    case Rows::PlyScene: AppendPlySceneLine(out, points, line, strength); return;
    case Rows::CsvScene: AppendCsvSceneLine(out, points, line, strength); return;
  }
}

// What comes before the first line: the header (the PLY one counts points), then the
// markers.
std::string Head(Rows rows, const ChargeArray& charges, size_t points) {
  std::string head;
  switch (rows) {
    case Rows::Raw: break;
    case Rows::PlyPoints: head = PlyHeader(points, false); break;
    case Rows::CsvPoints: head = kCsvPointsHeader; break;
    case Rows::PlyScene: head = PlyHeader(points, true); break;
    case Rows::CsvScene: head = kCsvSceneHeader; break;
  }
  PointArray markers;
  for (const FieldCharge& charge : charges) markers.push_back({charge.Position, kWhite});
  const std::vector<double> zero(markers.size(), 0);
  AppendRows(rows, head, markers, -1, zero);
  return head;
}

// The lines' buffers come and go on every thread, each thread's from a heap of its own. Grown
// by 8 MiB at a time and not given back as it empties, a heap keeps its mapping; otherwise it
// would change it every few lines, under the process's lock on its memory map, which the
// page faults of every thread wait for.
void KeepHeapsMapped() {
#ifdef __GLIBC__
  mallopt(M_TOP_PAD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

}  // namespace

bool StreamsPoints(const ToolRequest& request, const TraceJob& job) {
  return request.verb == Verb::Trace && !NeedsTeachingTrace(request, job) && !job.scene.testCurve &&
         job.scene.field.colour == LineColouring::Charges;
}

bool StreamPoints(const ToolRequest& request, const TraceJob& job, OutputFile& out, size_t& limited,
                  size_t& total, std::string& error) {
  KeepHeapsMapped();
  const Rows rows = RowsOf(request, job);
  // The PLY header counts the points, so its lines wait until the last is traced.
  const bool hold = rows == Rows::PlyPoints || rows == Rows::PlyScene;
  if (!hold && !out.Write(Head(rows, job.scene.charges, 0), error)) return false;

  TraceControl control;
  OrderedLines lines(out, hold);
  std::atomic<size_t> points{0}, step_limited{0};
  {
    ProgressBar bar("tracing", [&control] {
      return std::pair<size_t, size_t>{control.linesDone.load(), control.linesTotal};
    });
    // Each line is encoded into a buffer of its own, which the writer writes at once or keeps
    // until the lines before it are written (a buffer kept by the pool's threads for the
    // life of the process would outlive every trace).
    TraceLines(
        job.scene, request.threads,
        [&](size_t index, const TracedLine& line, std::span<const TracePoint> line_points,
            std::span<const double> strength) {
          std::string bytes;
          AppendRows(rows, bytes, line_points, int32_t(index), strength);
          points += line.count;
          if (line.end == LineEnd::StepLimit) ++step_limited;
          if (!lines.Put(index, bytes)) control.cancel = true;
        },
        &control);
  }
  limited = step_limited;
  total = control.linesTotal;
  if (hold && !out.Write(Head(rows, job.scene.charges, job.scene.charges.size() + points), error))
    return false;
  return lines.Finish(total, error) && out.Commit(error);
}
