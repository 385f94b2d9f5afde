// A painter that composes a strip of the display on a thread of its own under the display lock,
// as the program's paints do, until stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "zxr/iwmx.h"

namespace tellarion::app::test {

class StripPainter {
 public:
  StripPainter(std::recursive_mutex& lock, IWMX* display, RECT strip)
      : thread_([this, &lock, display, strip] {
          while (painting_) {
            {
              std::lock_guard guard(lock);
              display->InvalidateRect(&strip);
              display->Compose();
              display->Present();
            }
            // A rest between paints, as the program's paints rest between messages: the lock is
            // not fair, and a painter that takes it again at once can keep every other thread
            // that wants it waiting for minutes under ThreadSanitizer.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  StripPainter(const StripPainter&) = delete;
  StripPainter& operator=(const StripPainter&) = delete;
  ~StripPainter() { Stop(); }

  void Stop() {
    painting_ = false;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> painting_{true};
  std::thread thread_;
};

}  // namespace tellarion::app::test
