/*
 * Hands frames to the capture writer as PNG files whenever the CAPTURE setting names a folder.
 * capture_frame queues its frame at once; a written primary's picture waits in one slot, guarded
 * by a mutex, until a picture for a later blank or a flush pushes it out.
 */
#include "ddraw/capture.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "ddraw/frame_writer.h"
#include "norv/ddraw_test.h"
#include "norv/settings.h"

namespace norv::ddraw {

void capture_frame(std::shared_ptr<const desktop::Image> frame, std::int64_t time_ns) {
  std::string folder = settings::get("CAPTURE");
  if (folder.empty()) return;
  static std::atomic<unsigned> sequence{0};
  char name[64];
  // Padded numbers keep names in order: the first frame, at 16,683,333 ns, becomes
  // flip-000000-000000016683.png.
  std::snprintf(name, sizeof name, "flip-%06u-%012lld.png", sequence++, static_cast<long long>(time_ns / 1000));
  capture_writer().write(std::move(frame), std::filesystem::path(folder) / name);
}

void wait_for_captured_frames() { capture_writer().finish(); }

namespace {

struct PendingFrame {
  std::shared_ptr<const desktop::Image> frame;
  std::int64_t blank_ns = 0;
};

std::mutex pending_lock;
std::optional<PendingFrame> pending;

}  // namespace

bool capturing() { return !settings::get("CAPTURE").empty(); }

void capture_written_primary(std::shared_ptr<const desktop::Image> frame, std::int64_t blank_ns) {
  std::optional<PendingFrame> shown;
  {
    std::lock_guard guard(pending_lock);
    // A picture replaced before its blank came was never seen.
    if (pending && pending->blank_ns < blank_ns) shown = std::move(pending);
    pending = PendingFrame{std::move(frame), blank_ns};
  }
  if (shown) capture_frame(std::move(shown->frame), shown->blank_ns);
}

void flush_written_primary() {
  std::optional<PendingFrame> shown;
  {
    std::lock_guard guard(pending_lock);
    shown = std::move(pending);
    // Moving from an optional leaves it engaged with an emptied frame, so the reset is what clears
    // the slot.
    pending.reset();
  }
  if (shown) capture_frame(std::move(shown->frame), shown->blank_ns);
}

}  // namespace norv::ddraw
