// For the programs that check the SDL2 display on a real X server (under Xvfb): pumping the
// thread's messages while the display catches up, running outside tools, and screenshots of
// the whole X screen with ImageMagick's import.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "win/timing.h"
#include "win/user.h"

extern char** environ;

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

// Runs a program found on PATH with these arguments (no shell); true when it exits with 0.
inline bool run_program(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The whole X screen as a PNG file.
inline bool screenshot(const std::filesystem::path& file) {
  return run_program({"import", "-window", "root", file.string()});
}

}  // namespace norv::screen_check
