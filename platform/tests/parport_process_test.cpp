// A printer port is one process's at a time: a port that another process holds is busy. On the
// real clock, since the wait is for another process.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "norv/parport_test.h"
#include "win/file.h"
#include "win/wait.h"

// Has a child process hold LPT1 and checks that this process is refused meanwhile and succeeds
// once the child has ended. Two named events set the order: the test tries the port only after
// `ready`, and sets `go` to let the child finish.
extern char** environ;

namespace {

HANDLE open_port(const char* name) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(PortProcesses, APortHeldByAnotherProcessIsBusy) {
  norv::parport::choose_for_testing("sim");
  // The child inherits this through `environ`; the call above reaches only this process.
  setenv("NORV_PARPORT", "sim", 1);
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "norv-port-ready");
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "norv-port-go");
  std::string program = (norv::test::bin_dir() / "kernel_test_child").string();
  std::vector<char*> argv = {program.data(), const_cast<char*>("hold-file"), const_cast<char*>("LPT1"),
                             const_cast<char*>("norv-port-ready"), const_cast<char*>("norv-port-go"), nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  setenv("NORV_PARPORT", "none", 1);
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(open_port("LPT1"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SetEvent(go);
  int status = 0;
  // Waiting for the child's exit makes sure its hold on the port is gone before the port is opened
  // again.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  HANDLE port = open_port("LPT1");
  EXPECT_NE(port, INVALID_HANDLE_VALUE);
  CloseHandle(port);
  CloseHandle(ready);
  CloseHandle(go);
}

}  // namespace
