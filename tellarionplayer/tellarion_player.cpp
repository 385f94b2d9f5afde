// The player's entry point. The arguments are joined back into the one command-line tail the
// program reads as a single show path.
#include <memory>
#include <string>

#include "program/player_program.h"
#include "tellarion/command_tail.h"
#include "win/module.h"

namespace {

int PlayerMain(HINSTANCE instance, const char* command_line) {
  tellarion::StartValues start;
  start.instance = instance;
  start.command_line = command_line;
  auto program = std::make_unique<tellarionplayer::TellarionPlayerProgram>(start);
  if (program->Initialize() && program->Setup()) program->Run();
  return program->exit_code();
}

}  // namespace

int main(int argc, char** argv) {
  return PlayerMain(GetModuleHandleA(nullptr), tellarion::CommandTail(argc, argv).c_str());
}
