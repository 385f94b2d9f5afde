// For the programs that check the SDL2 display on a real X server (under Xvfb): pumping the
// thread's messages until the display has caught up, and screenshots of the whole X screen with
// ImageMagick's import.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/run_program.h"
#include "win/timing.h"
#include "win/user.h"

namespace norv::screen_check {

// How long a check waits for the X server, SDL or the program to catch up: a bound for a machine
// whose every core is busy, never a measurement. Checks wait for what they need and go on as soon
// as it is there.
inline constexpr DWORD kPatienceMs = 60'000;

inline void dispatch_waiting_messages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Dispatches the thread's messages for `milliseconds` of the clock.
inline void pump_messages_for(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    dispatch_waiting_messages();
    Sleep(10);
  }
}

// Dispatches the thread's messages until `done()` holds (asked after each round) or the patience
// runs out; answers whether it holds.
template <typename Done>
bool pump_messages_until(Done&& done, DWORD patience_ms = kPatienceMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    dispatch_waiting_messages();
    if (done()) return true;
    if (GetTickCount() - start >= patience_ms) return false;
    Sleep(20);
  }
}

// Dispatches the thread's messages until a window of this process is mapped on the X screen
// (found by the process id SDL gives its windows), so that real clicks made from now on can
// reach it.
inline bool wait_for_own_window() {
  return pump_messages_until([] {
    return norv::run_program({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(getpid())});
  });
}

// The whole X screen as a PNG file.
inline bool screenshot(const std::filesystem::path& file) {
  return norv::run_program({"import", "-window", "root", file.string()});
}

// The share (0 to 1) of the screenshot's rectangle whose pixels are within `fuzz_percent` of
// `colour` (an ImageMagick colour); -1 when ImageMagick cannot tell.
inline double share_of_colour(const std::filesystem::path& shot, const std::string& colour, const RECT& area,
                              int fuzz_percent = 15) {
  const std::string crop = std::to_string(area.right - area.left) + "x" + std::to_string(area.bottom - area.top) +
                           "+" + std::to_string(area.left) + "+" + std::to_string(area.top);
  const std::string out = norv::program_output({"convert", shot.string(), "-crop", crop, "+repage", "-fuzz",
                                                std::to_string(fuzz_percent) + "%", "-fill", "white", "-opaque",
                                                colour, "-fill", "black", "+opaque", "white", "-format",
                                                "%[fx:mean]", "info:"});
  return out.empty() ? -1 : std::atof(out.c_str());
}

// Whether two colours differ by more than `tolerance` in any of their red, green and blue
// channels (0: any difference counts).
inline bool colours_differ(std::uint32_t a, std::uint32_t b, int tolerance = 0) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int delta = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (delta > tolerance || delta < -tolerance) return true;
  }
  return false;
}

// Pixels inside `area` where the screen and the headless picture differ by more than
// `tolerance` in a channel (0: exactly equal colours), the first of them printed; -1 when either
// picture does not cover the area.
template <typename Image>
long count_differences(const Image& screen, const Image& headless, const RECT& area, int tolerance = 0) {
  long differing = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      if (x < 0 || y < 0 || x >= screen.width || y >= screen.height || x >= headless.width || y >= headless.height)
        return -1;
      if (!colours_differ(screen.at(x, y), headless.at(x, y), tolerance)) continue;
      if (differing++ == 0)
        std::fprintf(stderr, "first difference at (%d,%d): screen %06X, headless %06X\n", x, y, screen.at(x, y),
                     headless.at(x, y));
    }
  return differing;
}

// Takes screenshots into `shot` while dispatching messages until `differing(screen)` answers 0
// (the X server has caught up) or the patience runs out. The last count, or -2 when no
// screenshot could be taken or read.
template <typename Image, typename Load, typename Differing>
long wait_for_screen(const std::filesystem::path& shot, Load&& load, Differing&& differing) {
  long count = -1;
  pump_messages_until([&] {
    Image real;
    if (!screenshot(shot) || !load(shot, &real)) {
      count = -2;
      return true;
    }
    count = differing(real);
    return count == 0;
  });
  return count;
}

}  // namespace norv::screen_check
