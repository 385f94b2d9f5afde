/*
 * Runs the install program's commands and lets it delete itself. RunPlayerProgram parses the line
 * and passes the work on by its letter. An uninstall takes two processes: /U removes the player
 * and starts a copy from the temp folder, and that copy, with /D, deletes the original program and
 * its folder.
 */
#include "setup/player_program.h"

#include <vector>

#include "foundation/restart_schedule.h"
#include "player/player_paths.h"
#include "setup/folders.h"
#include "setup/install_paths.h"
#include "setup/removal_dialog.h"
#include "setup/show_content.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"
#include "win/timing.h"

namespace setup {
namespace {

// The program that started the copy may still be ending: its file is tried this often.
constexpr int kDeleteTries = 99;
constexpr DWORD kDeleteRetryMs = 1;

std::string FolderOfPath(const std::string& path) { return StripTrailingSlash(ParentWithSlash(path)); }

}  // namespace

// Runs in the temp copy. The folder can go only after the program in it, so the deletion is
// retried first, with a pause of at least 1 ms between up to 99 tries.
void FinishSelfDeletion(const std::string& folder, const std::string& own_path) {
  const std::string program = WithSlash(folder) + HostFileName(kPlayerProgram);
  for (int attempt = 0; attempt < kDeleteTries; ++attempt) {
    if (DeleteFileA(program.c_str()) || GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    Sleep(kDeleteRetryMs);
  }
  RemoveFolderAndEmptyParents(folder);
  // The running copy cannot delete its own file, so that is left for the restart.
  norv::foundation::ScheduleAtRestart(WithSlash(FolderOfPath(own_path)) + HostFileName(kPlayerProgramCopy), nullptr);
}

bool UninstallWhenNoShowsLeft(const std::string& own_path) {
  if (ShowsLeft()) return false;
  const std::string own_folder = FolderOfPath(own_path);
  RemovePlayer(own_folder);
  char temp[MAX_PATH] = {};
  const DWORD length = GetTempPathA(sizeof temp, temp);
  // Zero means failure, and a length of the buffer's size or more means the path did not fit.
  if (length == 0 || length >= sizeof temp) return false;
  const std::string copy = WithSlash(std::string(temp, length)) + HostFileName(kPlayerProgramCopy);
  if (!CopyFileA(HostFileName(own_path).c_str(), copy.c_str(), FALSE)) return false;
  // There is no waiting: this process must end before the copy can delete its file.
  return StartProgram(copy, "/d " + own_folder, false);
}

int RunPlayerProgram(std::string_view line, const std::string& own_path) {
  const auto command = ParsePlayerCommand(line);
  if (!command) return 0;
  // Shortcuts are made through the shell's link object.
  const bool com = SUCCEEDED(CoInitialize(nullptr));
  // ParsePlayerCommand has put the letter in upper case, so /u and /U are the same.
  switch (command->letter) {
    case 'C': MarkContentInUse(command->argument); break;
    case 'D': FinishSelfDeletion(command->argument, own_path); break;
    case 'I': InstallPlayer(command->argument, FolderOfPath(own_path)); break;
    case 'M': MovePlayer(command->argument, FolderOfPath(own_path)); break;
    case 'R': RemovePlayer(FolderOfPath(own_path)); break;
    case 'U': UninstallWhenNoShowsLeft(own_path); break;
    case 0: RunRemovalDialog(GetModuleHandleA(nullptr), own_path); break;
    default: break;
  }
  // Only a successful CoInitialize may be balanced by CoUninitialize.
  if (com) CoUninitialize();
  return 0;
}

}  // namespace setup
