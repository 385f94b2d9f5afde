/*
 * Reports the Windows version a program sees: a fixed own answer, or that of an older system
 * chosen by a test. The choice is packed into one atomic number, which the two setters store and
 * GetVersionExA unpacks, so no lock is needed. It holds for the whole process until it is set
 * again.
 */
#include <atomic>
#include <cstdio>
#include <cstring>

#include "norv/version_test.h"
#include "win/errors.h"
#include "win/sysinfo.h"

namespace {

struct Answer {
  DWORD platform;
  DWORD major;
  DWORD minor;
  DWORD build;
};

constexpr Answer kOwnAnswer{VER_PLATFORM_WIN32_NT, 5, 0, 2195};

// 0: the own answer; else the test system + 1 in the low byte and the service pack above it.
std::atomic<unsigned> g_test_answer{0};

}  // namespace

namespace norv::sysinfo {

// Adding 1 keeps 0 free for the own answer. A system numbered 2 with service pack 3 is stored as
// 0x303; only the low 8 bits of the pack survive.
void answer_version_as(TestSystem system, int service_pack) {
  g_test_answer.store((unsigned(system) + 1) | (unsigned(service_pack & 0xFF) << 8));
}

void answer_own_version() { g_test_answer.store(0); }

}  // namespace norv::sysinfo

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  // The caller must set the size beforehand: it tells which of the two structures was passed, and
  // any other value is refused with the structure untouched.
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // One load gives system and pack from the same setting, even if a test changes it meanwhile.
  const unsigned test = g_test_answer.load();
  const unsigned service_pack = test >> 8;
  Answer answer = kOwnAnswer;
  using norv::sysinfo::TestSystem;
  switch (test & 0xFF) {
    case unsigned(TestSystem::windows_95) + 1: answer = {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950}; break;
    case unsigned(TestSystem::windows_98) + 1: answer = {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998}; break;
    case unsigned(TestSystem::windows_nt4) + 1: answer = {VER_PLATFORM_WIN32_NT, 4, 0, 1381}; break;
    case unsigned(TestSystem::win32s) + 1: answer = {VER_PLATFORM_WIN32s, 3, 10, 0}; break;
    default: break;
  }
  // Also wipes the size field, which is why it was saved and is written back. Without a service
  // pack szCSDVersion stays empty.
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = answer.major;
  info->dwMinorVersion = answer.minor;
  info->dwBuildNumber = answer.build;
  info->dwPlatformId = answer.platform;
  // NT systems get "Service Pack 3"; the others get a letter after a space, 1 giving " A" and 2 "
  // B", with 27 starting again at " A".
  if (service_pack > 0) {
    if (answer.platform == VER_PLATFORM_WIN32_NT)
      std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "Service Pack %u", service_pack);
    else
      std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, " %c", char('A' + (service_pack - 1) % 26));
  }
  if (size == sizeof(OSVERSIONINFOEXA)) {
    // The size given by the caller vouches for the room behind the shorter structure.
    auto* extended = reinterpret_cast<OSVERSIONINFOEXA*>(info);
    extended->wProductType = VER_NT_WORKSTATION;
    if (answer.platform == VER_PLATFORM_WIN32_NT) extended->wServicePackMajor = WORD(service_pack);
  }
  return TRUE;
}
