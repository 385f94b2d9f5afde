// The process's access token, its groups and privileges, and security identifiers (SIDs).
//
// The token belongs to the user the process runs as; that user is a member of the local
// Administrators group unless NORV_ADMIN is "no". Privileges are bookkeeping: enabling one
// changes what later calls allow (ExitWindowsEx asks for the shutdown privilege) and nothing
// on the host.
#pragma once

#include "win/kernel.h"

using PSID = void*;

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;

inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_WORLD_SID_AUTHORITY = {{0, 0, 0, 0, 0, 1}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY = {{0, 0, 0, 0, 0, 5}};
inline constexpr DWORD SECURITY_WORLD_RID = 0;
inline constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
inline constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;
inline constexpr DWORD DOMAIN_ALIAS_RID_USERS = 545;

// A SID of `count` (1 to 8) sub-authorities, freed with FreeSid.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1, DWORD sub2,
                              DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid);
PVOID FreeSid(PSID sid);
BOOL EqualSid(PSID a, PSID b);
BOOL IsValidSid(PSID sid);
DWORD GetLengthSid(PSID sid);

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
using PLUID = LUID*;

struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};

struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
};
using PTOKEN_PRIVILEGES = TOKEN_PRIVILEGES*;

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};

struct TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];
};
using PTOKEN_GROUPS = TOKEN_GROUPS*;

inline constexpr DWORD SE_PRIVILEGE_ENABLED_BY_DEFAULT = 0x00000001;
inline constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;
inline constexpr DWORD SE_GROUP_MANDATORY = 0x00000001;
inline constexpr DWORD SE_GROUP_ENABLED_BY_DEFAULT = 0x00000002;
inline constexpr DWORD SE_GROUP_ENABLED = 0x00000004;

inline constexpr const char* SE_SHUTDOWN_NAME = "SeShutdownPrivilege";

inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;

enum TOKEN_INFORMATION_CLASS { TokenGroups = 2, TokenPrivileges = 3 };

// Only the calling process's token opens (GetCurrentProcess()); the handle closes with
// CloseHandle.
BOOL OpenProcessToken(HANDLE process, DWORD desired_access, HANDLE* token);
// The identifier of a privilege by name ("SeShutdownPrivilege", ...); `system` must be null or
// empty (this machine). ERROR_NO_SUCH_PRIVILEGE for a name no privilege has.
BOOL LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid);
// Succeeds when the token has TOKEN_ADJUST_PRIVILEGES, leaving ERROR_NOT_ALL_ASSIGNED as the last
// error when the token lacks one of the privileges named (the others still change), else
// ERROR_SUCCESS. `previous`, when given, receives the earlier state of the privileges changed.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disable_all, PTOKEN_PRIVILEGES new_state, DWORD buffer_length,
                           PTOKEN_PRIVILEGES previous, LPDWORD return_length);
// TokenGroups (the SIDs lie in the buffer after the list) and TokenPrivileges; the token needs
// TOKEN_QUERY. ERROR_INSUFFICIENT_BUFFER with the size needed in *return_length.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS information_class, LPVOID information,
                         DWORD length, LPDWORD return_length);
