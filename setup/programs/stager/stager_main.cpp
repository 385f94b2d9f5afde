// _stager [MEDIUM FOLDER]: the capture software's installer, or, started without a command line
// from its installed copy, its uninstaller. One instance at a time; its start-up, window and
// wizard are the installer program's (setup/installer_program.h).
#include <string>

#include "setup/installer_program.h"
#include "setup/installer_steps.h"
#include "win/file.h"
#include "win/sync.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/wait.h"

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  HANDLE mutex = CreateMutexA(nullptr, FALSE, setup::kSetupMutex);
  if (mutex == nullptr || WaitForSingleObject(mutex, setup::kSetupMutexWaitMs) == WAIT_TIMEOUT) {
    MessageBoxA(nullptr, setup::kAlreadyRunning, "ERROR", MB_OK | MB_ICONERROR);
    if (mutex != nullptr) CloseHandle(mutex);
    return 0;
  }
  int exit_code = 0;
  if (auto program = setup::InstallerProgram::Start(command_line, exit_code)) {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  if (!command_line.empty()) DeleteFileA(".\\wex11.exe");
  return exit_code;
}
