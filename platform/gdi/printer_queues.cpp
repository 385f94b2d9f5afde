// The CUPS queues, as `lpstat` lists them (started directly, never through a shell).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "gdi/printer_dc.h"

extern char** environ;

namespace norv::gdi {
namespace {

// What `lpstat` prints for `option`, cut at 64 KiB; empty when it cannot run or fails.
std::string lpstat(const char* option) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "lpstat";
  std::string flag = option;
  char* argv[] = {program, flag.data(), nullptr};
  pid_t pid = 0;
  int started = posix_spawnp(&pid, "lpstat", &actions, nullptr, argv, environ);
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

}  // namespace

std::vector<std::string> printer_queues() {
  std::vector<std::string> queues;
  std::istringstream lines(lpstat("-e"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) queues.push_back(line);
  // "system default destination: NAME"
  std::string default_line = lpstat("-d");
  if (auto colon = default_line.find(": "); colon != std::string::npos) {
    std::string name = default_line.substr(colon + 2);
    name.erase(name.find_last_not_of("\r\n ") + 1);
    if (auto at = std::find(queues.begin(), queues.end(), name); at != queues.end()) std::rotate(queues.begin(), at, at + 1);
  }
  return queues;
}

}  // namespace norv::gdi
