// The system's self-description: the version, processors and memory.
#include <gtest/gtest.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "win/errors.h"
#include "win/sysinfo.h"

namespace {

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
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended)));
  EXPECT_EQ(extended.dwBuildNumber, 2195u);
  EXPECT_EQ(extended.wProductType, VER_NT_WORKSTATION);
  OSVERSIONINFOA wrong{};
  wrong.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&wrong));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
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
  struct sysinfo host {};
  sysinfo(&host);
  EXPECT_EQ(status.dwLength, sizeof status);
  EXPECT_EQ(status.dwTotalPhys, SIZE_T(host.totalram) * host.mem_unit);
  EXPECT_GT(status.dwAvailPhys, 0u);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_GE(status.dwTotalPageFile, status.dwTotalPhys);
  EXPECT_LE(status.dwAvailVirtual, status.dwTotalVirtual);
}

}  // namespace
