// Win32 error codes and HRESULT values with the numbers Windows documents, so that codes
// stored in logs and files keep their meaning.
#pragma once

#include "win/types.h"

// ---- HRESULT construction ----------------------------------------------------------------
inline constexpr HRESULT S_OK = 0;
// A success code too: SUCCEEDED(S_FALSE) is true, so a caller that must tell it from S_OK has to
// compare with S_OK directly.
inline constexpr HRESULT S_FALSE = 1;
// The top bit of an HRESULT marks failure, and it is the sign bit, so a sign test is enough.
// 0x80004005 reads as -2147467259 and fails; 0 and 1 succeed.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// Keeps the low 16 bits and ignores the facility. E_ACCESSDENIED (0x80070005) gives 5, which is
// ERROR_ACCESS_DENIED, but E_NOINTERFACE gives 0x4002, which is no Win32 code. Check for
// FACILITY_WIN32 before using the result as one.
constexpr DWORD HRESULT_CODE(HRESULT hr) { return static_cast<DWORD>(hr) & 0xFFFF; }
// The 13-bit mask drops the severity bit and the two bits below it: 0x80070005 shifted right by 16
// is 0x8007, and masked it is 7, FACILITY_WIN32.
constexpr DWORD HRESULT_FACILITY(HRESULT hr) { return (static_cast<DWORD>(hr) >> 16) & 0x1FFF; }
constexpr DWORD HRESULT_SEVERITY(HRESULT hr) { return (static_cast<DWORD>(hr) >> 31) & 1; }
// The fields are joined without masking, so a code above 0xFFFF would spill into the facility.
// MAKE_HRESULT(1, FACILITY_ITF, 0x201) gives 0x80040201, the value of SELFREG_E_CLASS.
constexpr HRESULT MAKE_HRESULT(DWORD severity, DWORD facility, DWORD code) {
  return static_cast<HRESULT>((severity << 31) | (facility << 16) | code);
}
inline constexpr DWORD FACILITY_WIN32 = 7;
// Codes of this facility take their meaning from the interface that returns them, so two
// interfaces may use one number for different errors.
inline constexpr DWORD FACILITY_ITF = 4;
inline constexpr DWORD FACILITY_STORAGE = 3;
// Win32 code to HRESULT: 0 stays S_OK, everything else becomes 0x8007xxxx.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
  // Zero needs its own case, because the OR would turn it into 0x80070000, a failure.
  // ERROR_FILE_NOT_FOUND (2) becomes 0x80070002. Just the low 16 bits of the code survive, so the
  // argument must be a plain Win32 code and not an HRESULT.
  return code == 0 ? S_OK : static_cast<HRESULT>((code & 0xFFFF) | 0x80070000u);
}

// Pastes a `u` onto the literal and casts it, so that a value with the top bit set becomes a
// negative HRESULT explicitly and not by an implicit conversion. The macro is undefined after the
// list, so includers never see it.
#define NORV_HR(value) static_cast<HRESULT>(value##u)
inline constexpr HRESULT E_UNEXPECTED = NORV_HR(0x8000FFFF);
inline constexpr HRESULT E_NOTIMPL = NORV_HR(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = NORV_HR(0x80004002);
inline constexpr HRESULT E_POINTER = NORV_HR(0x80004003);
inline constexpr HRESULT E_ABORT = NORV_HR(0x80004004);
inline constexpr HRESULT E_FAIL = NORV_HR(0x80004005);
inline constexpr HRESULT E_PENDING = NORV_HR(0x8000000A);
// From here to E_INVALIDARG the values equal HRESULT_FROM_WIN32 of a Win32 code: 5, 6, 14 (0x0E)
// and 87 (0x57). A change to one side must keep that match.
inline constexpr HRESULT E_ACCESSDENIED = NORV_HR(0x80070005);
inline constexpr HRESULT E_HANDLE = NORV_HR(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = NORV_HR(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = NORV_HR(0x80070057);
inline constexpr HRESULT CO_E_NOTINITIALIZED = NORV_HR(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = NORV_HR(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = NORV_HR(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = NORV_HR(0x800401F9);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = NORV_HR(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = NORV_HR(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = NORV_HR(0x80040154);
inline constexpr HRESULT REGDB_E_READREGDB = NORV_HR(0x80040150);
inline constexpr HRESULT REGDB_E_KEYMISSING = NORV_HR(0x80040152);
inline constexpr HRESULT SELFREG_E_CLASS = NORV_HR(0x80040201);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = NORV_HR(0x80020004);
inline constexpr HRESULT DISP_E_EXCEPTION = NORV_HR(0x80020009);
inline constexpr HRESULT RPC_E_CHANGED_MODE = NORV_HR(0x80010106);
#undef NORV_HR

// ---- Win32 error codes (GetLastError) ---------------------------------------------------
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD NO_ERROR = 0;
inline constexpr DWORD ERROR_INVALID_FUNCTION = 1;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_BAD_FORMAT = 11;
inline constexpr DWORD ERROR_INVALID_ACCESS = 12;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
// Distinct from ERROR_NOT_ENOUGH_MEMORY (8). E_OUTOFMEMORY carries this one, so
// HRESULT_FROM_WIN32(8) gives 0x80070008 and does not compare equal to E_OUTOFMEMORY.
inline constexpr DWORD ERROR_OUTOFMEMORY = 14;
inline constexpr DWORD ERROR_INVALID_DRIVE = 15;
// Marks the normal end of a FindNextFileA loop; any other code after a FALSE result is a real
// failure.
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_NOT_READY = 21;
inline constexpr DWORD ERROR_CRC = 23;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_LOCK_VIOLATION = 33;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_CANNOT_MAKE = 82;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BROKEN_PIPE = 109;
inline constexpr DWORD ERROR_OPEN_FAILED = 110;
inline constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_BAD_PATHNAME = 161;
inline constexpr DWORD ERROR_BUSY = 170;
// Can accompany success: CreateFileMappingA sets it when the name already exists and the existing
// memory was opened, so a valid handle does not rule it out.
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
inline constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_MORE_DATA = 234;
// The number Windows uses for the wait result WAIT_TIMEOUT. It is not ERROR_TIMEOUT, which is
// 1460.
inline constexpr DWORD WAIT_TIMEOUT_ERROR = 258;
// 259 is 0x103, the same number as STATUS_PENDING in win/file.h. Code reading OVERLAPPED::Internal
// must take that value as a request still running, not as this error.
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_NOT_OWNER = 288;
inline constexpr DWORD ERROR_PARTIAL_COPY = 299;
inline constexpr DWORD ERROR_INVALID_ADDRESS = 487;
inline constexpr DWORD ERROR_ARITHMETIC_OVERFLOW = 534;
inline constexpr DWORD ERROR_OPERATION_ABORTED = 995;
inline constexpr DWORD ERROR_IO_INCOMPLETE = 996;
// Means that an asynchronous request was started and has not ended yet, so the caller must keep
// its buffer and OVERLAPPED alive. ERROR_IO_INCOMPLETE is the answer of a later
// GetOverlappedResult that does not wait.
inline constexpr DWORD ERROR_IO_PENDING = 997;
inline constexpr DWORD ERROR_NOACCESS = 998;
inline constexpr DWORD ERROR_CAN_NOT_COMPLETE = 1003;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_FILE_INVALID = 1006;
inline constexpr DWORD ERROR_BADDB = 1009;
inline constexpr DWORD ERROR_BADKEY = 1010;
inline constexpr DWORD ERROR_CANTOPEN = 1011;
inline constexpr DWORD ERROR_CANTREAD = 1012;
inline constexpr DWORD ERROR_CANTWRITE = 1013;
inline constexpr DWORD ERROR_REGISTRY_CORRUPT = 1015;
inline constexpr DWORD ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr DWORD ERROR_KEY_DELETED = 1018;
inline constexpr DWORD ERROR_KEY_HAS_CHILDREN = 1020;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;
inline constexpr DWORD ERROR_MAPPED_ALIGNMENT = 1132;
inline constexpr DWORD ERROR_NOT_ALL_ASSIGNED = 1300;
inline constexpr DWORD ERROR_NO_SUCH_PRIVILEGE = 1313;
inline constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;
inline constexpr DWORD ERROR_INVALID_SID = 1337;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
inline constexpr DWORD ERROR_INVALID_CURSOR_HANDLE = 1402;
inline constexpr DWORD ERROR_INVALID_ICON_HANDLE = 1414;
inline constexpr DWORD ERROR_NO_SYSTEM_RESOURCES = 1450;
inline constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;
// From here the list is no longer in numeric order, so search all of it, and the second block
// below, before adding a code.
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr DWORD ERROR_INVALID_INDEX = 1413;
inline constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
inline constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;
inline constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;
inline constexpr DWORD ERROR_TIMEOUT = 1460;
inline constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
inline constexpr DWORD ERROR_INVALID_PIXEL_FORMAT = 2000;

// The calling thread's last error.
DWORD GetLastError();
// Clear the code with this before a call whose return value is ambiguous. SetFilePointer may
// return 0xFFFFFFFF as a valid low half of a position, and then the last error alone tells success
// from failure.
void SetLastError(DWORD code);

// ---- More Win32 error codes of the kernel's calls -----------------------------------------
inline constexpr DWORD ERROR_BAD_LENGTH = 24;
inline constexpr DWORD ERROR_SEEK = 25;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_BAD_ARGUMENTS = 160;
inline constexpr DWORD ERROR_TOO_MANY_POSTS = 298;
inline constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;
inline constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
// Completes the series 1812 to 1814 above: data, type, name and language.
inline constexpr DWORD ERROR_RESOURCE_LANG_NOT_FOUND = 1815;
inline constexpr DWORD ERROR_NOT_LOCKED = 158;
inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
inline constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
inline constexpr DWORD ERROR_BAD_NETPATH = 53;
inline constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;
inline constexpr DWORD ERROR_IO_DEVICE = 1117;
inline constexpr DWORD ERROR_DIRECTORY_NOT_SUPPORTED = 336;
