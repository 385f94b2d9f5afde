/*
 * Hands frames from callers of write() to worker threads through a bounded queue. One mutex guards
 * the queue, the count of writes in progress and the stop flag; one condition variable announces
 * changes to them, so each waiter rechecks its own condition. Frames leave the queue in order, but
 * several threads may complete their files out of order.
 */
#include "ddraw/frame_writer.h"

#include <algorithm>
#include <utility>

namespace norv::ddraw {

FrameWriter::FrameWriter(std::size_t capacity, std::size_t threads, Write write)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      thread_count_(std::max<std::size_t>(threads, 1)),
      write_(std::move(write)) {}

FrameWriter::~FrameWriter() { stop(); }

void FrameWriter::write(std::shared_ptr<const desktop::Image> frame, std::filesystem::path path) {
  {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return queue_.size() < capacity_ || stopping_; });
    if (!stopping_) {
      queue_.push_back(Job{std::move(frame), std::move(path)});
      // Started under the lock, so two first callers cannot both start a set of threads.
      if (threads_.empty())
        for (std::size_t i = 0; i < thread_count_; ++i) threads_.emplace_back([this] { run(); });
      changed_.notify_all();
      return;
    }
  }
  // Reached only when stopping; the frame has not been moved from, and the lock is already
  // released.
  write_(*frame, path);
}

void FrameWriter::finish() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [&] { return queue_.empty() && writing_ == 0; });
}

void FrameWriter::stop() {
  std::vector<std::thread> ending;
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    // Taking the threads out under the lock leaves a second stop(), such as the destructor's,
    // nothing to join.
    ending = std::move(threads_);
  }
  changed_.notify_all();
  for (std::thread& thread : ending) thread.join();
}

std::size_t FrameWriter::queued() {
  std::lock_guard guard(lock_);
  return queue_.size();
}

void FrameWriter::run() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return !queue_.empty() || stopping_; });
    // An empty queue here means stopping, so the thread ends only once the queue is drained.
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++writing_;
    changed_.notify_all();
    guard.unlock();
    write_(*job.frame, job.path);
    // Dropped before the count falls, so this thread holds no frame when finish() returns.
    job.frame.reset();
    guard.lock();
    --writing_;
    changed_.notify_all();
  }
}

namespace {

// A few frames wait, little enough to keep memory flat; a few threads compress side by side,
// leaving the presenting thread a core of its own.
constexpr std::size_t kCaptureQueue = 4;
constexpr std::size_t kMostCaptureThreads = 4;

std::size_t capture_threads() {
  const std::size_t cores = std::thread::hardware_concurrency();
  // Eight cores give 7, cut to 4; an unknown count, reported as 0, gives 1.
  return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, kMostCaptureThreads);
}

void save_captured(const desktop::Image& frame, const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  desktop::save_png(frame, path);
}

}  // namespace

FrameWriter& capture_writer() {
  static FrameWriter writer(kCaptureQueue, capture_threads(), save_captured);
  return writer;
}

}  // namespace norv::ddraw
