// WinHelpA: the help host is a separate program, started like any other so the start recorder
// sees it.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "kernel/files/path_map.h"
#include "kernel/process/process.h"
#include "norv/settings.h"
#include "win/help.h"
#include "win/kernel.h"

namespace norv::platform {
namespace {

constexpr const char* kHelpHost = "winhlp32";

std::string data_text(UINT command, ULONG_PTR data) {
  switch (command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
    case HELP_SETCONTENTS: return std::to_string(data);
    case HELP_KEY:
    case HELP_PARTIALKEY: return data ? std::string(reinterpret_cast<const char*>(data)) : std::string();
    default: return "0";
  }
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

BOOL WinHelpA(HWND, LPCSTR help_file, UINT command, ULONG_PTR data) {
  if (command == HELP_QUIT) return TRUE;
  if (help_file == nullptr || *help_file == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  auto host = to_host_path(help_file, &error);
  struct stat info {};
  if (!host || stat(host->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  auto program = find_program(kHelpHost, &error);
  if (!program) {
    // Without a help host nothing can show the file; a recorded start still counts.
    if (norv::settings::get("PROCESS_LOG").empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    program = std::filesystem::path(kHelpHost);
  }
  std::vector<std::string> arguments = {program->string(), help_file, std::to_string(command),
                                        data_text(command, data)};
  int spawn_error = 0;
  if (!start_process(*program, arguments, nullptr, nullptr, &spawn_error)) {
    SetLastError(win32_error_from_errno(spawn_error));
    return FALSE;
  }
  return TRUE;
}
