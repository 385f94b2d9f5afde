/*
 * Starts a command-line tool with its standard output on a pipe, gathers the text until end of
 * file, then waits for its exit status, which decides whether the text is returned.
 */
#include "gdi/print_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace norv::gdi {

std::string print_tool_output(std::vector<std::string> args) {
  if (args.empty()) return {};
  int pipe_ends[2];
  // Close-on-exec keeps both pipe ends out of the started tool; the duplicate made on its standard
  // output stays open.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  std::string out;
  if (started == 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // Reading goes on once the limit is reached, as a tool facing a full pipe would block and
      // never exit.
      if (out.size() < 65536) out.append(buffer, std::size_t(n));
    }
  }
  ::close(pipe_ends[0]);
  if (started != 0) return {};
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

}  // namespace norv::gdi
