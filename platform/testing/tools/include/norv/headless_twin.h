// The protocol between an X check and its headless twin: the same program run first with
// NORV_DISPLAY=headless saves a picture of the headless desktop; the run on the X server then
// waits until its screenshots show that picture (compared by the check, mostly with
// screen_check::count_differences).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "norv/desktop_test.h"
#include "norv/screen_check.h"

namespace norv::headless_twin {

// Whether this run is the headless twin, which only saves its picture.
inline bool is_twin() {
  const char* backend = std::getenv("NORV_DISPLAY");
  return backend != nullptr && std::strcmp(backend, "headless") == 0;
}

// The twin's side: the headless desktop as it now stands, saved as the picture for the X run.
inline bool save_picture(const std::filesystem::path& file) {
  return norv::desktop::save_png(norv::desktop::capture_desktop(), file);
}

// The X run's side: the twin's picture; false, said on stderr, when it cannot be read.
inline bool load_picture(const std::filesystem::path& file, norv::desktop::Image* picture) {
  if (norv::desktop::load_png(file, picture)) return true;
  std::fprintf(stderr, "cannot read the headless picture %s\n", file.string().c_str());
  return false;
}

// A screenshot of the whole X screen, kept in `shot`, as a picture; false when none could be
// taken or read.
inline bool take_screenshot(const std::filesystem::path& shot, norv::desktop::Image* screen) {
  return norv::screen_check::screenshot(shot) && norv::desktop::load_png(shot, screen);
}

// Dispatches this thread's messages and takes screenshots into `shot` until `differing(screen)`
// answers 0 (the X server has caught up) or the patience runs out. The last count, or -2 when no
// screenshot could be taken or read.
template <typename Differing>
long wait_for_picture(const std::filesystem::path& shot, Differing&& differing) {
  const auto load = [](const std::filesystem::path& file, norv::desktop::Image* image) {
    return norv::desktop::load_png(file, image);
  };
  return norv::screen_check::wait_for_screen<norv::desktop::Image>(shot, load, differing);
}

// The same for a thread that does not own the windows shown (a modal dialog's own loop runs
// them on another thread): it only looks, every 300 ms, dispatching nothing.
template <typename Differing>
long watch_for_picture(const std::filesystem::path& shot, Differing&& differing) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(norv::screen_check::kPatienceMs);
  long count = -1;
  while (count != 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    norv::desktop::Image screen;
    if (!take_screenshot(shot, &screen)) return -2;
    count = differing(screen);
  }
  return count;
}

}  // namespace norv::headless_twin
