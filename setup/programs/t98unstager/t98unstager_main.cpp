// T98Unstager: installs the show player and removes it with the shows (see setup/player_program.h).
#include <string>

#include "setup/player_program.h"
#include "win/module.h"

int main(int argc, char** argv) {
  // The command line as one text, as the program's callers write it.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  char own_path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, own_path, sizeof own_path);
  if (length == 0 || length >= sizeof own_path) return 1;
  return setup::RunPlayerProgram(line, own_path);
}
