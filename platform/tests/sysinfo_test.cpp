// The system's self-description: the version, processors and memory.
#include <gtest/gtest.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "norv/version_test.h"
#include "win/errors.h"
#include "win/sysinfo.h"

namespace {

// Asks the system for its version, processors and memory, and compares the answers with fixed
// values or with what the host's sysconf and sysinfo report. The version answer is state the tests
// share: answer_version_as changes it, and answer_own_version brings back build 2195. A test that
// changes it has to restore it, since the first test expects the own version in whatever order
// they run.
TEST(SystemInfo, VersionIsNt5Build2195) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_EQ(info.dwBuildNumber, 2195u);
  EXPECT_STREQ(info.szCSDVersion, "");
  OSVERSIONINFOEXA extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  // OSVERSIONINFOEXA begins with the fields of OSVERSIONINFOA, so one call serves both, and
  // dwOSVersionInfoSize tells it which one it got.
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended)));
  EXPECT_EQ(extended.dwBuildNumber, 2195u);
  EXPECT_EQ(extended.wProductType, VER_NT_WORKSTATION);
  OSVERSIONINFOA wrong{};
  // 100 matches neither structure (148 and 156 bytes), so the call must refuse it.
  wrong.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&wrong));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(SystemInfo, ATestCanAskForAnOlderSystem) {
  using norv::sysinfo::TestSystem;
  struct Case {
    const char* name;
    TestSystem system;
    // On 95 and 98 this number shows up as a letter in csd, such as 2 for " B", while the major
    // stays 0; on NT 4.0 it gives both, so 6 means "Service Pack 6" and 6.
    int service_pack;
    DWORD platform, major, minor, build;
    const char* csd;
    WORD service_pack_major;
  };
  const Case cases[] = {
      {"95", TestSystem::windows_95, 0, VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, "", 0},
      {"95 OSR2", TestSystem::windows_95, 2, VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, " B", 0},
      {"98", TestSystem::windows_98, 0, VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, "", 0},
      {"98 SE", TestSystem::windows_98, 1, VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, " A", 0},
      {"NT 4.0 SP2", TestSystem::windows_nt4, 2, VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 2", 2},
      {"NT 4.0 SP6", TestSystem::windows_nt4, 6, VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 6", 6},
      {"Win32s", TestSystem::win32s, 0, VER_PLATFORM_WIN32s, 3, 10, 0, "", 0},
  };
  for (const Case& c : cases) {
    norv::sysinfo::answer_version_as(c.system, c.service_pack);
    // Zeroed anew for each case, so that no field passes on a value left from the case before.
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) << c.name;
    EXPECT_EQ(info.dwPlatformId, c.platform) << c.name;
    EXPECT_EQ(info.dwMajorVersion, c.major) << c.name;
    EXPECT_EQ(info.dwMinorVersion, c.minor) << c.name;
    EXPECT_EQ(info.dwBuildNumber, c.build) << c.name;
    EXPECT_STREQ(info.szCSDVersion, c.csd) << c.name;
    EXPECT_EQ(info.wServicePackMajor, c.service_pack_major) << c.name;
  }
  norv::sysinfo::answer_own_version();
  OSVERSIONINFOA own{};
  own.dwOSVersionInfoSize = sizeof own;
  ASSERT_TRUE(GetVersionExA(&own));
  EXPECT_EQ(own.dwBuildNumber, 2195u);
}

TEST(SystemInfo, Pentium586WithTheRealProcessorCount) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwProcessorType, PROCESSOR_INTEL_PENTIUM);
  EXPECT_EQ(info.u.s.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(info.dwAllocationGranularity, 0x10000u);
}

TEST(SystemInfo, MemoryFiguresAreTheMachines) {
  MEMORYSTATUS status{};
  GlobalMemoryStatus(&status);
  // The word struct is needed because the function sysinfo hides the type of the same name.
  struct sysinfo host {};
  sysinfo(&host);
  EXPECT_EQ(status.dwLength, sizeof status);
  // totalram counts units of mem_unit bytes: 1000 units of 4096 make 4096000 bytes.
  EXPECT_EQ(status.dwTotalPhys, SIZE_T(host.totalram) * host.mem_unit);
  // Free memory shifts between two calls, so from here on only bounds are checked, not exact
  // figures.
  EXPECT_GT(status.dwAvailPhys, 0u);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_GE(status.dwTotalPageFile, status.dwTotalPhys);
  EXPECT_LE(status.dwAvailVirtual, status.dwTotalVirtual);
}

}  // namespace
