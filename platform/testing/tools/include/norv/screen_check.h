// For the programs that check the SDL2 display on a real X server (under Xvfb): pumping the
// thread's messages while the display catches up, and screenshots of the whole X screen with
// ImageMagick's import.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "norv/run_program.h"
#include "win/timing.h"
#include "win/user.h"

namespace norv::screen_check {

// Dispatches the thread's messages for `milliseconds` of the clock.
inline void pump_messages_for(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  MSG msg;
  while (GetTickCount() < end) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
}

// The whole X screen as a PNG file.
inline bool screenshot(const std::filesystem::path& file) {
  return norv::run_program({"import", "-window", "root", file.string()});
}

}  // namespace norv::screen_check
