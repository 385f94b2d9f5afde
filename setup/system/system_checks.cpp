/*
 * Answers what the installer asks about the machine: which Windows it is, whether its service pack
 * suffices, whether the user is an administrator and whether the processor has MMX. The version
 * checks each query afresh through Version; where that fails, its zeroed record makes them answer
 * false.
 */
#include <cstring>
#include <vector>

#include "norv/clock.h"
#include "norv/owned_handle.h"
#include "setup/system_setup.h"
#include "win/errors.h"
#include "win/process.h"
#include "win/security.h"
#include "win/sysinfo.h"

namespace setup {
namespace {

OSVERSIONINFOA Version() {
  OSVERSIONINFOA info{};
  // GetVersionExA rejects a record whose size is not filled in.
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) info = {};
  return info;
}

HRESULT LastErrorResult() { return HRESULT_FROM_WIN32(GetLastError()); }

// The local Administrators group's SID, freed when it goes.
struct AdministratorsSid {
  PSID sid = nullptr;
  AdministratorsSid() {
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &sid))
      sid = nullptr;
  }
  AdministratorsSid(const AdministratorsSid&) = delete;
  AdministratorsSid& operator=(const AdministratorsSid&) = delete;
  ~AdministratorsSid() {
    if (sid) FreeSid(sid);
  }
};

}  // namespace

bool IsWindowsNT() { return Version().dwPlatformId == VER_PLATFORM_WIN32_NT; }

bool IsWindows95() {
  const OSVERSIONINFOA info = Version();
  return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMajorVersion == 4 && info.dwMinorVersion == 0;
}

bool NtServicePackOk() {
  const OSVERSIONINFOA info = Version();
  if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  if (info.dwMajorVersion > 4) return true;
  if (info.dwMajorVersion < 4) return false;
  // On version 4 the text must match exactly, so a system with no service pack, or one below 3, is
  // refused.
  for (const char* pack : {"Service Pack 3", "Service Pack 4", "Service Pack 5", "Service Pack 6"})
    if (std::strcmp(info.szCSDVersion, pack) == 0) return true;
  return false;
}

// S_OK for a member, E_FAIL for a non-member, and the Windows error as a result code when a call
// fails.
HRESULT IsAdministrator() {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return LastErrorResult();
  // A failure result is worked out before token is closed, so closing cannot change the error
  // reported.
  const norv::OwnedHandle token(opened);
  DWORD needed = 0;
  // Asks for the size alone; failing with ERROR_INSUFFICIENT_BUFFER is the expected answer and
  // sets needed.
  if (!GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &needed) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return LastErrorResult();
  std::vector<unsigned char> buffer(needed ? needed : sizeof(TOKEN_GROUPS));
  if (!GetTokenInformation(token.get(), TokenGroups, buffer.data(), DWORD(buffer.size()), &needed))
    return LastErrorResult();
  AdministratorsSid administrators;
  if (!administrators.sid) return LastErrorResult();
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  // The list runs past the one entry the record declares.
  const SID_AND_ATTRIBUTES* entries = groups->Groups;
  for (DWORD i = 0; i < groups->GroupCount; ++i)
    if (EqualSid(entries[i].Sid, administrators.sid)) return S_OK;
  return E_FAIL;
}

bool HasMmx() {
  norv::clock::CpuidRegisters registers;
  // Bit 23 of EDX from CPUID leaf 1 is the MMX flag; a failed read counts as no MMX.
  return norv::clock::read_cpuid(1, registers) && ((registers.edx >> 23) & 1) != 0;
}

}  // namespace setup
