/*
 * Draws a range of poses in batches of at most one frame per painter. Within a batch each slot
 * paints and encodes on its own thread, writing only its own elements of the shared arrays. After
 * the join the calling thread alone reads them and passes the bytes to sink, which is how frames
 * finished in any order still leave in sequence.
 */
#include "tools/fieldlines/flight_render.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

#include "base/processors.h"
#include "tools/fieldlines/scene_painter.h"

namespace {

// Painters together hold at most this many bytes of pictures.
constexpr int64_t kPainterBytes = int64_t(1) << 31;

}  // namespace

ViewCamera PoseCamera(const FlightPose& pose, const ViewCamera& lens) {
  ViewCamera cam;
  cam.Position = pose.pos;
  cam.Forward = pose.forward;
  cam.Up = pose.up;
  cam.ViewDistance = lens.ViewDistance;
  cam.PixelsPerUnit = lens.PixelsPerUnit;
  CameraUpdate(cam);
  return cam;
}

bool RenderFlight(const FlightFrames& flight,
                  const std::function<std::string(const ImageBuffer&)>& encode,
                  const std::function<bool(int64_t, const std::string&, std::string&)>& sink,
                  std::atomic<size_t>& done, int64_t& emptyFrames, std::string& error) {
  const int64_t frames = flight.to - flight.from;
  if (frames <= 0) return true;
  const int64_t cores = flight.threads > 0 ? flight.threads : int64_t(UsableProcessors());
  const int64_t picture_bytes = int64_t(flight.w) * flight.h * 4;
  // With 8 cores and pictures of 16384 x 16384, each 2^30 bytes, the limit of 2^31 allows 2
  // painters, and each then gets 8 / 2 = 4 threads. A picture above the limit still gets one
  // painter.
  const int64_t count = std::max<int64_t>(
      1, std::min({cores, frames, kPainterBytes / std::max<int64_t>(1, picture_bytes)}));

  std::vector<std::unique_ptr<ScenePainter>> painters;
  for (int64_t k = 0; k < count; ++k)
    painters.push_back(  // the cores shared among the painters
        std::make_unique<ScenePainter>(flight.w, flight.h,
                                       int(std::max<int64_t>(1, cores / count))));

  const size_t slots = static_cast<size_t>(count);
  std::vector<std::string> bytes(slots);
  // char rather than bool: vector<bool> packs its flags into shared words, which threads could not
  // write at the same time.
  std::vector<char> empty(slots);
  std::vector<std::exception_ptr> failures(slots);
  emptyFrames = 0;
  for (int64_t first = flight.from; first < flight.to; first += count) {
    const int64_t batch = std::min(count, flight.to - first);
    auto draw = [&](int64_t k) {
      try {
        const FlightPose& pose = flight.poses[size_t(first + k)];
        const ImageBuffer& picture = painters[size_t(k)]->Paint(
            flight.scene->points, *flight.charges, PoseCamera(pose, flight.lens), flight.style);
        empty[size_t(k)] = char(IsEmptyPicture(picture));
        bytes[size_t(k)] = encode(picture);
      } catch (...) {
        // An exception leaving a std::thread would end the process, so it is carried to the
        // calling thread.
        failures[size_t(k)] = std::current_exception();
      }
    };
    std::vector<std::thread> workers;
    for (int64_t k = 1; k < batch; ++k) workers.emplace_back(draw, k);
    draw(0);
    for (std::thread& t : workers) t.join();
    // Checked before any frame of the batch is handed on; the lowest failed frame is the one
    // reported.
    for (int64_t k = 0; k < batch; ++k)
      if (failures[size_t(k)]) std::rethrow_exception(failures[size_t(k)]);
    for (int64_t k = 0; k < batch; ++k) {
      if (bytes[size_t(k)].empty()) {
        error = "cannot encode frame " + std::to_string(first + k);
        return false;
      }
      emptyFrames += empty[size_t(k)];
      if (!sink(first + k, bytes[size_t(k)], error)) return false;
      done.fetch_add(1, std::memory_order_relaxed);
    }
  }
  return true;
}
