// Starting programs: CreateProcessA, WinExec, the runtime library's _spawn calls and
// ShellExecuteA. Programs start through posix_spawn with their arguments as a list, never
// through a shell. A command line is split into arguments by Windows' rules (spaces separate,
// double quotes group, backslashes escape quotes). "open" on a document or address goes to
// xdg-open. A program named "x.exe" is found as "x" too. Started programs find the layer's
// library wherever they lie (its folder is on their library path), and a program named in the
// system folder that is not there is the system's own one beside the layer ("RegSvr32.exe").
//
// With NORV_PROCESS_LOG set to a file, nothing starts: every start is appended to that file
// as one line, the host program and its arguments separated by tabs (tabs, newlines and
// backslashes in them written as \t, \n and \\), and reported as a process that ended at
// once with exit code 0.
#pragma once

#include <cstdint>

#include "win/kernel.h"

inline constexpr DWORD DEBUG_PROCESS = 0x00000001;
inline constexpr DWORD DETACHED_PROCESS = 0x00000008;
inline constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
inline constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040;
inline constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080;
inline constexpr DWORD REALTIME_PRIORITY_CLASS = 0x00000100;
inline constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x00004000;
inline constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x00008000;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

// STARTUPINFOA::dwFlags: wShowWindow holds the first window's show command.
inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// `application` null: the first argument of `command_line` names the program. The process
// handle (and hThread, a second handle to it) is waitable and ends with the program.
BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
                    LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD flags,
                    LPVOID environment, LPCSTR current_directory, LPSTARTUPINFOA startup_info,
                    LPPROCESS_INFORMATION information);
// Above 31 on success, else 0 (out of resources), 2 (file not found) or 3 (path not found).
UINT WinExec(LPCSTR command_line, UINT show);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);
BOOL TerminateProcess(HANDLE process, UINT exit_code);
HANDLE GetCurrentProcess();
// The calling process's priority class is bookkeeping: recorded and reported, never handed to
// the host scheduler. A real-time request is granted as HIGH_PRIORITY_CLASS, as Windows does
// for a process without the privilege to raise its base priority, so busy loops can never
// starve the machine. Only the current process may be named.
BOOL SetPriorityClass(HANDLE process, DWORD priority_class);
DWORD GetPriorityClass(HANDLE process);
DWORD GetCurrentProcessId();
[[noreturn]] void ExitProcess(UINT exit_code);

inline constexpr int _P_WAIT = 0;
inline constexpr int _P_NOWAIT = 1;
// _P_WAIT: the exit code; _P_NOWAIT: a process handle. -1 with errno on failure.
std::intptr_t _spawnv(int mode, const char* program, const char* const* arguments);
std::intptr_t _spawnvp(int mode, const char* program, const char* const* arguments);
std::intptr_t _spawnl(int mode, const char* program, const char* argument0, ...);
// Waits for a process handle from _spawn (_P_NOWAIT); the exit code goes to *status.
std::intptr_t _cwait(int* status, std::intptr_t process, int action);

inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
inline constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_PNF = 3;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_OOM = 8;
inline constexpr int SE_ERR_NOASSOC = 31;

struct SHELLEXECUTEINFOA {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  LPVOID lpIDList;
  LPCSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
using LPSHELLEXECUTEINFOA = SHELLEXECUTEINFOA*;

// Verb null or "open": a program runs with `parameters`; a document or an address opens with
// xdg-open. The result is above 32 on success, else an SE_ERR_ code.
HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);
BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA info);
