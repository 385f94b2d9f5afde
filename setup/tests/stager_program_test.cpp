// The installer program's start: without a command line and without an installed copy it ends at
// once with its message, and a second instance gives up after five seconds while another holds
// the set-up mutex.
#include <gtest/gtest.h>

#include <string>

#include "components/registry_values.h"
#include "norv/test_support.h"
#include "setup/installer_steps.h"
#include "win/sync.h"
#include "win/wait.h"

namespace {

// The program's exit status with what it wrote on both streams.
int RunStager(const std::string& arguments, std::string& output) {
  const std::string program = (norv::test::bin_dir() / "_stager").string();
  return norv::test::run_tool({"/bin/sh", "-c", "NORV_CLOCK=virtual \"$0\" " + arguments + " 2>&1", program}, &output);
}

TEST(StagerProgram, WithoutAnInstalledCopyItEndsAtOnce) {
  setup::DeleteMachineValue(setup::kCaptureKey, "Uninstall");
  std::string output;
  EXPECT_EQ(RunStager("", output), 255);
  EXPECT_NE(output.find(setup::kNoInstallation), std::string::npos) << output;
}

TEST(StagerProgram, ASecondInstanceGivesUpWhileTheMutexIsHeld) {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, setup::kSetupMutex);
  ASSERT_NE(mutex, nullptr);
  std::string output;
  EXPECT_EQ(RunStager("D:\\Init", output), 0);
  EXPECT_NE(output.find(setup::kAlreadyRunning), std::string::npos) << output;
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace
