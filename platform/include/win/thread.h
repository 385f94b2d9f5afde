// Threads, their priorities and thread-local storage.
#pragma once

#include <cstdint>

#include "win/kernel.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000;

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

inline constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, LPDWORD thread_id);
[[noreturn]] void ExitThread(DWORD exit_code);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);
DWORD ResumeThread(HANDLE thread);
DWORD GetCurrentThreadId();
// A pseudo handle that stands for the calling thread in the calls that take a thread handle.
HANDLE GetCurrentThread();
// Priorities are recorded and reported; the host scheduler is never asked for real-time classes.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);

// The C runtime's thread starts. `_beginthread` returns -1 and sets errno on failure; the
// handle it returns closes itself when the thread ends. `_beginthreadex` returns a handle the
// caller closes (0 on failure).
std::uintptr_t _beginthread(void (*start)(void* parameter), unsigned stack_size, void* parameter);
std::uintptr_t _beginthreadex(void* security, unsigned stack_size,
                              unsigned (*start)(void* parameter), void* parameter,
                              unsigned flags, unsigned* thread_id);
[[noreturn]] void _endthread();
[[noreturn]] void _endthreadex(unsigned exit_code);
