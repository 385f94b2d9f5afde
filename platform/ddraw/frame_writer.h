// Captured frames are written on threads of their own, so that presenting a frame costs a
// conversion and a hand-over rather than a PNG file. Compressing a frame takes longer than a
// show takes to present it, so a few threads write side by side (the file names keep the order
// the frames were shown in). The queue is bounded: a presenter that outruns them waits for a free
// place instead of holding every frame in memory.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "norv/desktop_test.h"

namespace norv::ddraw {

class FrameWriter {
 public:
  using Write = std::function<void(const desktop::Image& frame, const std::filesystem::path& path)>;

  // `capacity` frames wait at most, besides the ones being written by the `threads` threads.
  FrameWriter(std::size_t capacity, std::size_t threads, Write write);
  // Writes what is queued, then stops.
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Returns once the frame has a place in the queue; after stop() it is written at once.
  void write(std::shared_ptr<const desktop::Image> frame, std::filesystem::path path);
  // Returns once every frame handed over so far is in its file.
  void finish();
  // Writes what is queued and ends the threads; later frames are written by their callers.
  void stop();
  // Frames waiting now (not counting those being written).
  std::size_t queued();

 private:
  struct Job {
    std::shared_ptr<const desktop::Image> frame;
    std::filesystem::path path;
  };
  void run();

  const std::size_t capacity_;
  const std::size_t thread_count_;
  const Write write_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::size_t writing_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // started by the first frame
};

// The process's writer of captured frames; it finishes its queue when the process exits.
FrameWriter& capture_writer();

}  // namespace norv::ddraw
