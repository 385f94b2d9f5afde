// Whole commands for benchmarks that time both sides alike: a command run with its output
// discarded, and our side of a comparison run as a command of its own. A benchmark re-runs its
// own program with kOurSide first and our work's arguments, so that our side starts, reads its
// input and writes its output just as the public tool's command does.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace norv::bench {

inline constexpr const char* kOurSide = "--our-side";

// Runs a program found on PATH (or by its path) with these arguments in `environment`, its
// output discarded and its errors written to `errors` (/dev/null unless given); the exit status
// (-1: not run or killed).
inline int run_waited(std::vector<std::string> args, char** environment, const char* errors = "/dev/null") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int result = 0;
  if (waitpid(pid, &result, 0) != pid || !WIFEXITED(result)) return -1;
  return WEXITSTATUS(result);
}

// Runs a program found on PATH (or by its path) with these arguments, its output and errors
// discarded; true when it exits with 0, and `status` gets the exit status (-1: not run).
inline bool run_quietly(std::vector<std::string> args, int* status = nullptr) {
  const int result = run_waited(std::move(args), environ);
  if (status) *status = result;
  return result == 0;
}

// As run_quietly, true when the program ran to its end whatever its exit status (a program run
// without arguments exits with its usage's status).
inline bool ran_quietly(const std::vector<std::string>& args) {
  int status = -1;
  run_quietly(args, &status);
  return status >= 0;
}

// This benchmark's own program with kOurSide and `arguments`: our side as a whole command.
inline std::vector<std::string> our_side_command(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{std::filesystem::read_symlink("/proc/self/exe").string(), kOurSide};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// Whether this run is our side of the comparison (argv[1] is kOurSide).
inline bool is_our_side(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], kOurSide) == 0; }

}  // namespace norv::bench
