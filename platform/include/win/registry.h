// The registry: HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, kept in an SQLite
// database in NORV_ROOT. Key and value names are case-insensitive; subkeys enumerate sorted
// case-insensitively; a key with subkeys cannot be deleted (as on NT). Functions return Win32
// error codes (LONG), as the Win32 registry functions do.
#pragma once

#include "win/errors.h"
#include "win/kernel.h"
#include "win/types.h"

using REGSAM = DWORD;
using LSTATUS = LONG;
using PFILETIME = FILETIME*;

// Predefined keys: sign-extended 32-bit values, as on 64-bit Windows.
#define NORV_PREDEFINED_KEY(value) reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(value)))
#define HKEY_CLASSES_ROOT NORV_PREDEFINED_KEY(0x80000000u)
#define HKEY_CURRENT_USER NORV_PREDEFINED_KEY(0x80000001u)
#define HKEY_LOCAL_MACHINE NORV_PREDEFINED_KEY(0x80000002u)

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;
inline constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_MULTI_SZ = 7;

// Key options and creation dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options,
                        REGSAM desired, LPSECURITY_ATTRIBUTES security, HKEY* result,
                        LPDWORD disposition);
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, HKEY* result);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR value_name);
LSTATUS RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD data_size);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD data_size);
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_chars, LPDWORD reserved,
                      LPSTR key_class, LPDWORD class_chars, PFILETIME last_write);
LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_chars);
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR value_name, LPDWORD value_name_chars,
                      LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size);
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR key_class, LPDWORD class_chars, LPDWORD reserved,
                         LPDWORD sub_keys, LPDWORD max_sub_key_len, LPDWORD max_class_len,
                         LPDWORD values, LPDWORD max_value_name_len, LPDWORD max_value_len,
                         LPDWORD security_descriptor_size, PFILETIME last_write);
LSTATUS RegFlushKey(HKEY key);
// The older calls that work on a subkey's default value (REG_SZ only).
LSTATUS RegSetValueA(HKEY key, LPCSTR sub_key, DWORD type, LPCSTR data, DWORD data_size);
LSTATUS RegQueryValueA(HKEY key, LPCSTR sub_key, LPSTR data, PLONG data_size);
