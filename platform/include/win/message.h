// The system's message texts for Win32 error codes.
#pragma once

#include "win/types.h"

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;

// FORMAT_MESSAGE_FROM_SYSTEM: the text of a Win32 error code, ending in "\r\n" as the system's
// texts do. FORMAT_MESSAGE_FROM_HMODULE: the text in the message table of the module `source`
// (the program when null); with both, the system's text when the module has none. Without
// FORMAT_MESSAGE_IGNORE_INSERTS, %n, %0 and the like are replaced, and %1..%99 by the strings of
// FORMAT_MESSAGE_ARGUMENT_ARRAY (ERROR_INVALID_PARAMETER for an insert without one; no other
// argument form is served). Returns the length without the terminator; 0 with
// ERROR_MR_MID_NOT_FOUND for a code without text, ERROR_RESOURCE_TYPE_NOT_FOUND for a module
// without a table, ERROR_INSUFFICIENT_BUFFER when it does not fit.
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really a char** that receives a LocalAlloc
// block (freed with LocalFree).
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer,
                     DWORD size, void* arguments);
