// The system calls some work makes, counted by tracing a forked child that does it: a status
// read, an open or a lock call is cheap alone but adds up over the thousands of files a program
// searches or unpacks, and how dear each is differs from one machine to another, so a test holds
// the work to a count instead of a time.
#pragma once

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace norv::test {

struct SystemCallCounts {
  long total = 0;
  std::map<long, long> by_number;  // by system call number
  bool succeeded = false;          // the work said so
};

// The system calls `work` makes in a forked child (which inherits everything the test set up),
// or nullopt when this machine refuses tracing.
inline std::optional<SystemCallCounts> count_system_calls(const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
    raise(SIGSTOP);
    _exit(work() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) kill(child, SIGKILL), waitpid(child, &status, 0);
    return std::nullopt;
  }
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  SystemCallCounts counts;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0) break;
    deliver = 0;
    if (waitpid(child, &status, 0) != child) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) > 0 && info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      ++counts.total;
      ++counts.by_number[long(info.entry.nr)];
    }
  }
  counts.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return counts;
}

// The read and the write system calls this process has made so far, as the kernel counts them
// (-1 where /proc/self/io cannot be read): enough to see whether small reads or writes reach the
// file one call each, without tracing.
struct IoCalls {
  long reads = -1;
  long writes = -1;
};

inline IoCalls io_calls() {
  IoCalls calls;
  std::ifstream in("/proc/self/io");
  for (std::string name; in >> name;) {
    long value = 0;
    if (!(in >> value)) break;
    if (name == "syscr:") calls.reads = value;
    if (name == "syscw:") calls.writes = value;
  }
  return calls;
}

}  // namespace norv::test
