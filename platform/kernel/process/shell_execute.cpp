// ShellExecuteA and ShellExecuteExA: programs run, documents and addresses open with xdg-open.
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "kernel/process/command_line.h"
#include "kernel/files/path_map.h"
#include "kernel/process/process.h"
#include "win/process.h"

namespace norv::platform {
namespace {

// Must stay above 32, because ShellExecuteExA takes any result up to 32 as a failure.
constexpr int kSuccess = 33;

// True when the text before the first colon has at least two characters, all letters, digits, '+',
// '-' or '.'. So "mailto:x" passes, while "C:\a" (colon at 1) and "dir/a:b" (slash before the
// colon) are treated as files.
bool is_address(std::string_view file) {
  auto colon = file.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;  // "C:" is a drive
  for (std::size_t i = 0; i < colon; ++i)
    if (!std::isalnum(static_cast<unsigned char>(file[i])) && file[i] != '+' && file[i] != '-' && file[i] != '.')
      return false;
  return true;
}

// Lowers only the verb, so the word to compare with must be given in lower case.
bool same_word(const char* verb, const char* word) {
  if (verb == nullptr) return false;
  std::string a = verb;
  for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
  return a == word;
}

// Runs the start; returns the result code and, when asked, the process.
int execute(const char* verb, const char* file, const char* parameters, const char* directory,
            std::shared_ptr<ProcessObject>* started) {
  if (file == nullptr || *file == '\0') return SE_ERR_FNF;
  // A null or empty verb means "open". "explore" is accepted too, but it never runs a program or
  // searches for one: its target goes to xdg-open.
  bool open = verb == nullptr || *verb == '\0' || same_word(verb, "open");
  if (!open && !same_word(verb, "explore")) return SE_ERR_NOASSOC;
  std::optional<std::filesystem::path> folder;
  DWORD error = ERROR_SUCCESS;
  if (directory && *directory) {
    folder = to_host_path(directory, &error);
    if (!folder) return SE_ERR_PNF;
  }
  std::vector<std::string> arguments;
  std::filesystem::path program;
  if (is_address(file)) {
    arguments = {"xdg-open", file};
  } else {
    auto host = to_host_path(file, &error);
    struct stat info {};
    if (!host || stat(host->c_str(), &info) != 0) {
      // A program name without a folder may still be found on the search path.
      auto found = open ? find_program(file, &error) : std::nullopt;
      if (!found) return error == ERROR_PATH_NOT_FOUND ? SE_ERR_PNF : SE_ERR_FNF;
      host = found;
      // The first stat failed, so info has to be filled again for the file just found before its
      // mode is tested below.
      stat(host->c_str(), &info);
    }
    bool runnable = open && S_ISREG(info.st_mode) && access(host->c_str(), X_OK) == 0;
    if (runnable) {
      program = *host;
      // The leading "x" holds the place of argument 0, so the first word of the parameters is not
      // taken for the program name. Parameters "a b" split into x, a, b, and x is then replaced by
      // the host path.
      arguments = split_command_line("x " + std::string(parameters ? parameters : ""));
      arguments[0] = host->string();
    } else {
      arguments = {"xdg-open", host->string()};
    }
  }
  // An empty program marks the cases handed to xdg-open: addresses, documents, folders and
  // everything under "explore".
  if (program.empty()) {
    DWORD missing = ERROR_SUCCESS;
    auto opener = find_program("xdg-open", &missing);
    if (!opener) {
      // Without the desktop's opener nothing is associated; a recorded start still counts.
      if (std::getenv("NORV_PROCESS_LOG") == nullptr) return SE_ERR_NOASSOC;
      opener = std::filesystem::path("xdg-open");
    }
    program = *opener;
  }
  int spawn_error = 0;
  auto process = start_process(program, arguments, nullptr, folder ? &*folder : nullptr, &spawn_error);
  if (!process) return spawn_error == ENOENT ? SE_ERR_FNF : SE_ERR_ACCESSDENIED;
  if (started) *started = process;
  return kSuccess;
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int) {
  return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(execute(verb, file, parameters, directory, nullptr)));
}

BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA info) {
  if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<ProcessObject> process;
  int result = execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, &process);
  // Stored before the result is tested, so the caller can read the code after a failure as well.
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(result));
  info->hProcess = nullptr;
  if (result <= 32) {
    SetLastError(result == SE_ERR_FNF ? ERROR_FILE_NOT_FOUND
                 : result == SE_ERR_PNF ? ERROR_PATH_NOT_FOUND
                 : result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION
                                            : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A handle is made only when the mask asks for one, and the caller then has to close it.
  // Otherwise hProcess stays null and the local reference is dropped on return.
  if ((info->fMask & SEE_MASK_NOCLOSEPROCESS) && process) info->hProcess = handle_insert(process);
  return TRUE;
}
