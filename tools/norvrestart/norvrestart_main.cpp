// norvrestart: does to the machine's state what a restart would, and restarts nothing.
//
//   norvrestart
//
// Applies the files renamed or deleted at the next restart (MoveFileExA with
// MOVEFILE_DELAY_UNTIL_REBOOT, and WinInit.ini's "[Rename]" section), then runs the programs of
// the RunOnce keys, and prints one line for each step. Exit status: 0 when every step was done,
// 1 when some step failed (the others were still done), 2 for arguments.
#include <cstdio>

#include "norv/restart.h"

int main(int argc, char**) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: norvrestart\n");
    return 2;
  }
  const norv::restart::RestartReport report = norv::restart::restart_machine();
  for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
  return report.complete ? 0 : 1;
}
