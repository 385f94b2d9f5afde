// CreateProcessA, WinExec, _spawn, process handles; ShellExecuteA is in shell_execute.cpp.
#include "kernel/process/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "kernel/process/command_line.h"
#include "kernel/files/path_map.h"
#include "kernel/files/special_folders.h"
#include "module/module_search.h"
#include "norv/settings.h"
#include "win/process.h"
#include "win/wait.h"

extern char** environ;

namespace norv::platform {
namespace {

// This value stands for the calling process itself, so GetExitCodeProcess and TerminateProcess
// test for it before they look a handle up.
HANDLE const kCurrentProcessPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// Folders usually carry the execute bit as well, so the regular-file test is needed to keep them
// out.
bool is_executable_file(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A log entry is one line with tabs between its fields, so tabs and newlines inside a field are
// escaped. Backslashes are escaped too, which lets a reader undo this without ambiguity.
std::string escape_for_log(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::mutex& log_lock() {
  static std::mutex lock;
  return lock;
}

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
// returned.
std::string file_name_of(const std::string& path) { return path.substr(path.find_last_of("\\/:") + 1); }

// Compares the folders themselves and not their spelling, so links match their targets. An error,
// such as a missing folder, counts as different.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ignored;
  return std::filesystem::equivalent(a, b, ignored);
}

// The child's environment: the given one (or this process's) with the layer's folder on the
// library path, so that a program copied away from the program folder still finds the layer.
std::vector<std::string> with_layer_library_path(const std::vector<std::string>* environment) {
  std::vector<std::string> list;
  if (environment) list = *environment;
  else
    for (char** variable = environ; *variable; ++variable) list.emplace_back(*variable);
  const std::string folder = modules::layer_folder().string();
  constexpr std::string_view kName = "LD_LIBRARY_PATH=";
  auto it = std::find_if(list.begin(), list.end(), [&](const std::string& v) { return v.starts_with(kName); });
  if (it == list.end()) {
    list.push_back(std::string(kName) + folder);
    return list;
  }
  std::string_view value = std::string_view(*it).substr(kName.size());
  // Goes through the list entry by entry, so a folder that merely begins with the same text is not
  // taken for a match. If the layer's folder is absent it goes in front: "/a:/b" becomes
  // "/layer:/a:/b". An empty value gets no colon, because the loader reads an empty entry as the
  // current directory.
  for (std::string_view rest = value; !rest.empty();) {
    const auto colon = rest.find(':');
    if (rest.substr(0, colon) == folder) return list;
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
  }
  *it = std::string(kName) + folder + (value.empty() ? "" : ":") + std::string(value);
  return list;
}

}  // namespace

// Polls the child without blocking and reaps it once it has ended. waitpid reports an ending only
// once, so the result is kept in exited_ and exit_code_; after that the system may give the pid to
// another process, and it must not be used again.
bool ProcessObject::is_ready(ThreadId) const {
  if (exited_) return true;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    exited_ = true;
    // A code chosen by terminate() wins over the real status, which would be 128 + 9 = 137 after
    // SIGKILL.
    if (!code_forced_)
      exit_code_ = WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : DWORD(128 + WTERMSIG(status));
  } else if (done < 0 && errno == ECHILD) {
    exited_ = true;  // reaped elsewhere; the code is unknown
  }
  return exited_;
}

DWORD ProcessObject::exit_code() const {
  DWORD code = STILL_ACTIVE;
  // The state is polled and the code read under one lock, so terminate() cannot change the code in
  // between.
  with_wait_lock([&] { code = is_ready(0) ? exit_code_ : STILL_ACTIVE; });
  return code;
}

void ProcessObject::terminate(DWORD code) {
  with_wait_lock([&] {
    // After the exit the pid may belong to another process. A process that was only logged has pid
    // -1, which kill would take to mean every process it may signal.
    if (exited_ || pid_ <= 0) return;
    exit_code_ = code;
    // The code is stored before the signal is sent, but exit_code() goes on answering STILL_ACTIVE
    // until is_ready sees that the child has ended.
    code_forced_ = true;
    kill(pid_, SIGKILL);
  });
}

// WNOHANG keeps the destructor from blocking, so letting go of the object neither stops a running
// child nor waits for it.
ProcessObject::~ProcessObject() {
  // Reap a finished child so it does not stay a zombie.
  if (!exited_ && pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
}

// Tries each candidate name in each folder in turn and returns the first executable regular file.
// On failure it returns nullopt and sets *error, which must not be null.
std::optional<std::filesystem::path> find_program(std::string_view name, DWORD* error) {
  std::vector<std::string> candidates = {std::string(name)};
  std::string text(name);
  auto dot = text.rfind('.');
  // The dot must lie in the last part of the path: "v1.2/tool" has no extension.
  if (dot != std::string::npos && text.find_first_of("\\/", dot) == std::string::npos) {
    std::string extension = text.substr(dot);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    // A host program often has no suffix, so "tool.exe" is also tried as "tool", after the name as
    // given.
    if (extension == ".exe" || extension == ".com" || extension == ".bat") candidates.push_back(text.substr(0, dot));
  }
  bool has_folder = text.find_first_of("\\/:") != std::string::npos;
  std::vector<std::string> folders;
  // A bare name is looked for in this program's own folder, the current folder, the system and
  // Windows folders, then along PATH.
  if (!has_folder) {
    std::error_code ignored;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    if (!self.empty()) folders.push_back(to_windows_path(self.parent_path()));
    folders.push_back(".");
    folders.push_back(to_windows_path(special_folder(SpecialFolder::system)));
    folders.push_back(to_windows_path(special_folder(SpecialFolder::windows)));
    if (const char* path = std::getenv("PATH")) {
      std::string_view rest = path;
      while (!rest.empty()) {
        auto colon = rest.find(':');
        auto folder = rest.substr(0, colon);
        if (!folder.empty()) folders.push_back(to_windows_path(std::string(folder)));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
      }
    }
  } else {
    // An empty folder means that the candidate is used just as it was given.
    folders.push_back("");
  }
  if (has_folder) {
    // The system's own programs (regsvr32, ...) lie beside the layer: a program named in the
    // system or Windows folder that is not there is taken from that folder.
    DWORD error_of_folder = ERROR_SUCCESS;
    auto full = full_windows_path(text, &error_of_folder);
    auto named_folder = full ? to_host_path(full->substr(0, full->find_last_of('\\') + 1), &error_of_folder)
                             : std::nullopt;
    if (named_folder && (same_folder(*named_folder, special_folder(SpecialFolder::system)) ||
                         same_folder(*named_folder, special_folder(SpecialFolder::windows))))
      folders.push_back(to_windows_path(modules::layer_folder()));
  }
  DWORD last = ERROR_FILE_NOT_FOUND;
  for (const auto& folder : folders) {
    for (const auto& candidate : candidates) {
      // For the extra layer folder only the file name is kept, so a missing "regsvr32.exe" of the
      // system folder is looked for directly beside the layer.
      const std::string entry = folder.empty() || !has_folder ? candidate : file_name_of(candidate);
      std::string full = folder.empty() ? candidate : folder + "\\" + entry;
      DWORD code = ERROR_SUCCESS;
      auto host = to_host_path(full, &code);
      if (!host) {
        last = code;
        continue;
      }
      if (is_executable_file(*host)) return host;
      // When the caller named a folder, a missing folder is told apart from a missing file.
      // WinExec turns the two into different results.
      if (has_folder) {
        struct stat info {};
        if (stat(host->parent_path().c_str(), &info) != 0) last = ERROR_PATH_NOT_FOUND;
      }
    }
  }
  *error = last;
  return std::nullopt;
}

// Starts `program` with `arguments`, whose first entry is the name the child sees for itself. A
// null environment means this process's own, and a null folder means its current one. On failure
// the result is null and *error holds an errno value.
std::shared_ptr<ProcessObject> start_process(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments,
                                             const std::vector<std::string>* environment,
                                             const std::filesystem::path* folder, int* error) {
  // With PROCESS_LOG set nothing is started: the call is appended to that file and the caller gets
  // an object with pid -1 and exit code 0.
  std::string log = settings::get("PROCESS_LOG");
  if (!log.empty()) {
    std::lock_guard guard(log_lock());
    std::ofstream out(log, std::ios::app | std::ios::binary);
    out << escape_for_log(program.string());
    // Begins at 1 because the resolved program path already stands in the place of argument 0.
    for (std::size_t i = 1; i < arguments.size(); ++i) out << '\t' << escape_for_log(arguments[i]);
    out << '\n';
    return std::make_shared<ProcessObject>(-1, true, 0);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The change of folder happens in the child alone; this process, with all its threads, stays
  // where it is.
  if (folder) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
  std::vector<char*> argv;
  // The pointers borrow from the caller's strings, which outlive the spawn call. The const_cast
  // only satisfies the parameter type.
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
  argv.push_back(nullptr);
  // This list must live until posix_spawn returns, because envp points into its strings.
  const std::vector<std::string> variables = with_layer_library_path(environment);
  std::vector<char*> envp;
  for (const auto& e : variables) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number directly, so rc is what goes to the caller and not errno.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = rc;
    return nullptr;
  }
  return std::make_shared<ProcessObject>(pid, false, STILL_ACTIVE);
}

DWORD win32_from_spawn_errno(int error) { return win32_error_from_errno(error); }

}  // namespace norv::platform

using namespace norv::platform;

BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID environment, LPCSTR current_directory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION information) {
  std::vector<std::string> arguments = split_command_line(command_line ? command_line : "");
  // The application name, when given, decides which file is run, while the child's arguments still
  // come from the command line, including its first word.
  std::string program_name = application ? std::string(application) : arguments.empty() ? "" : arguments[0];
  if (program_name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (arguments.empty()) arguments.push_back(program_name);
  DWORD error = ERROR_SUCCESS;
  auto program = find_program(program_name, &error);
  if (!program) {
    SetLastError(error);
    return FALSE;
  }
  std::vector<std::string> variables;
  if (environment) {
    // The block is a run of null-terminated strings ended by an empty one. Each step jumps past
    // one string and its null: "A=1", "B=2", "" gives two variables.
    for (auto* p = static_cast<const char*>(environment); *p; p += std::strlen(p) + 1) variables.emplace_back(p);
  }
  std::optional<std::filesystem::path> folder;
  if (current_directory) {
    folder = to_host_path(current_directory, &error);
    if (!folder) {
      SetLastError(error);
      return FALSE;
    }
    struct stat info {};
    // Checked before the spawn, so that a bad folder is reported as ERROR_DIRECTORY and not as a
    // failure to start the program.
    if (stat(folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
  }
  int spawn_error = 0;
  auto process = start_process(*program, arguments, environment ? &variables : nullptr, folder ? &*folder : nullptr,
                               &spawn_error);
  if (!process) {
    SetLastError(win32_from_spawn_errno(spawn_error));
    return FALSE;
  }
  // Both handles refer to the same process object, so a wait on hThread ends when the process
  // does. The caller has to close each of them. Without `information` the object is let go on
  // return and the child runs on.
  if (information) {
    information->hProcess = handle_insert(process);
    information->hThread = handle_insert(process);
    information->dwProcessId = DWORD(process->pid());
    information->dwThreadId = DWORD(process->pid());
  }
  return TRUE;
}

UINT WinExec(LPCSTR command_line, UINT) {
  // CreateProcessA takes a writable command line, so it is given a copy.
  std::string line = command_line ? command_line : "";
  PROCESS_INFORMATION information{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &information)) {
    DWORD error = GetLastError();
    // WinExec reports success by a value above 31, hence the small numbers here and the 33 below.
    return error == ERROR_FILE_NOT_FOUND ? 2 : error == ERROR_PATH_NOT_FOUND ? 3 : 0;
  }
  // Closing the handles does not stop the child.
  CloseHandle(information.hProcess);
  CloseHandle(information.hThread);
  return 33;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exit_code) {
  if (exit_code == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller is still running, so its own exit code cannot be anything else yet.
  if (handle == kCurrentProcessPseudoHandle) {
    *exit_code = STILL_ACTIVE;
    return TRUE;
  }
  auto process = handle_get<ProcessObject>(handle);
  if (!process) return FALSE;
  *exit_code = process->exit_code();
  return TRUE;
}

BOOL TerminateProcess(HANDLE handle, UINT exit_code) {
  // Ends at once, without exit handlers or static destructors, whereas ExitProcess goes through
  // std::exit and runs them.
  if (handle == kCurrentProcessPseudoHandle) _exit(int(exit_code));
  auto process = handle_get<ProcessObject>(handle);
  if (!process) return FALSE;
  process->terminate(exit_code);
  return TRUE;
}

HANDLE GetCurrentProcess() { return kCurrentProcessPseudoHandle; }
DWORD GetCurrentProcessId() { return DWORD(getpid()); }
void ExitProcess(UINT exit_code) { std::exit(int(exit_code)); }

namespace {

// The common body of the _spawn functions. _P_WAIT blocks and returns the child's exit code;
// _P_NOWAIT returns a handle that _cwait accepts. Failures return -1 with errno set.
std::intptr_t spawn(int mode, const char* program, const char* const* arguments) {
  if (program == nullptr || (mode != _P_WAIT && mode != _P_NOWAIT)) {
    errno = EINVAL;
    return -1;
  }
  DWORD error = ERROR_SUCCESS;
  auto host = find_program(program, &error);
  if (!host) {
    errno = ENOENT;
    return -1;
  }
  std::vector<std::string> list;
  // A null array gives an empty list, and start_process then supplies the program path as argument
  // 0.
  for (auto* a = arguments; a && *a; ++a) list.emplace_back(*a);
  int spawn_error = 0;
  auto process = start_process(*host, list, nullptr, nullptr, &spawn_error);
  if (!process) {
    errno = spawn_error;
    return -1;
  }
  if (mode == _P_NOWAIT) return reinterpret_cast<std::intptr_t>(handle_insert(process));
  // The wait takes a plain pointer; the local shared_ptr keeps the object alive until it is over.
  Waitable* object = process.get();
  wait_for_objects(std::span(&object, 1), false, INFINITE);
  return std::intptr_t(process->exit_code());
}

}  // namespace

std::intptr_t _spawnv(int mode, const char* program, const char* const* arguments) {
  return spawn(mode, program, arguments);
}

// Needs no search of its own, since find_program already looks along PATH for a name without a
// folder.
std::intptr_t _spawnvp(int mode, const char* program, const char* const* arguments) {
  return spawn(mode, program, arguments);
}

std::intptr_t _spawnl(int mode, const char* program, const char* argument0, ...) {
  std::vector<const char*> arguments;
  arguments.push_back(argument0);
  va_list list;
  va_start(list, argument0);
  // Copies the arguments up to and including the null that ends them, so the array passed on is
  // terminated. If argument0 is null there is nothing more to read, and va_arg must not be called.
  while (argument0 != nullptr) {
    const char* next = va_arg(list, const char*);
    arguments.push_back(next);
    if (next == nullptr) break;
  }
  va_end(list);
  if (arguments.back() != nullptr) arguments.push_back(nullptr);
  return spawn(mode, program, arguments.data());
}

std::intptr_t _cwait(int* status, std::intptr_t process_handle, int) {
  auto handle = reinterpret_cast<HANDLE>(process_handle);
  auto process = handle_get<ProcessObject>(handle);
  if (!process) {
    errno = ECHILD;
    return -1;
  }
  Waitable* object = process.get();
  wait_for_objects(std::span(&object, 1), false, INFINITE);
  // The wait is over, so this is the final code. The handle stays open and is returned as the
  // result.
  if (status) *status = int(process->exit_code());
  return process_handle;
}
