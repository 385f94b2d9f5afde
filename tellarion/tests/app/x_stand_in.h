// The start of the X checks' stand-ins for the authoring program: the program made and run as the
// real one is, with a timer that lets the stand-in act from the program's own message loop.
#pragma once

#include <memory>
#include <string>

#include "tellarion/command_tail.h"
#include "win/module.h"
#include "win/user.h"

namespace tellarion::app::test {

// Runs `Program` on the command line; `*current` points at it while it lives. Returns its exit code.
template <typename Program>
int RunStandIn(int argc, char** argv, Program** current, UINT timer_ms, TIMERPROC on_timer) {
  tellarion::StartValues start;
  start.instance = GetModuleHandleA(nullptr);
  const std::string command_line = tellarion::CommandTail(argc, argv);
  start.command_line = command_line.c_str();
  auto program = std::make_unique<Program>(start);
  *current = program.get();
  int code = 0;
  if (program->Initialize()) {
    SetTimer(nullptr, 0, timer_ms, on_timer);
    if (program->Setup()) program->Run();
    code = program->exit_code();
  }
  *current = nullptr;
  return code;
}

}  // namespace tellarion::app::test
