// The authoring program's entry point. The arguments are joined back into one command line, in
// which the program looks for its "/AUTOLOAD:" and "/AUTOPLAY:" switches.
#include <memory>
#include <string>

#include "program/tellarion_program.h"
#include "tellarion/command_tail.h"
#include "win/module.h"

namespace {

int TellarionMain(HINSTANCE instance, const char* command_line) {
  tellarion::StartValues start;
  start.instance = instance;
  start.command_line = command_line;
  auto program = std::make_unique<tellarion::app::TellarionProgram>(start);
  if (!program->Initialize()) return 0;
  if (program->SetupOle()) program->Run();
  return program->exit_code();
}

}  // namespace

int main(int argc, char** argv) {
  return TellarionMain(GetModuleHandleA(nullptr), tellarion::CommandTail(argc, argv).c_str());
}
