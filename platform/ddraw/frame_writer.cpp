#include "ddraw/frame_writer.h"

#include <utility>

namespace norv::ddraw {

FrameWriter::FrameWriter(std::size_t capacity, Write write) : capacity_(capacity), write_(std::move(write)) {}

FrameWriter::~FrameWriter() { stop(); }

void FrameWriter::write(std::shared_ptr<const desktop::Image> frame, std::filesystem::path path) {
  {
    std::unique_lock guard(lock_);
    if (!stopping_) {
      changed_.wait(guard, [&] { return queue_.size() < capacity_ || stopping_; });
      if (!stopping_) {
        queue_.push_back(Job{std::move(frame), std::move(path)});
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        changed_.notify_all();
        return;
      }
    }
  }
  write_(*frame, path);
}

void FrameWriter::finish() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [&] { return queue_.empty() && !writing_; });
}

void FrameWriter::stop() {
  std::thread ending;
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    ending = std::move(thread_);
  }
  changed_.notify_all();
  if (ending.joinable()) ending.join();
}

std::size_t FrameWriter::queued() {
  std::lock_guard guard(lock_);
  return queue_.size();
}

void FrameWriter::run() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    changed_.notify_all();
    guard.unlock();
    write_(*job.frame, job.path);
    job.frame.reset();
    guard.lock();
    writing_ = false;
    changed_.notify_all();
  }
}

namespace {

// A few frames: enough to ride out a slow write, little enough to keep memory flat.
constexpr std::size_t kCaptureQueue = 4;

void save_captured(const desktop::Image& frame, const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  desktop::save_png(frame, path);
}

}  // namespace

FrameWriter& capture_writer() {
  static FrameWriter writer(kCaptureQueue, save_captured);
  return writer;
}

}  // namespace norv::ddraw
