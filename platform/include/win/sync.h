// Interlocked operations and critical sections.
//
// A CRITICAL_SECTION is a fixed 24-byte record that works wherever it lies, including inside
// a block of shared memory mapped at different addresses by several modules or processes:
// it holds no pointers, and waiting uses a futex on the record's own word.
#pragma once

#include <cstdint>

#include "win/types.h"

LONG InterlockedIncrement(LONG volatile* target);
LONG InterlockedDecrement(LONG volatile* target);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value);

struct CRITICAL_SECTION {
  std::int32_t state;        // futex word: 0 free, 1 held, 2 held with threads waiting
  std::int32_t recursion;    // how many times the owner has entered
  std::uint32_t owner;       // kernel thread id of the owner, 0 when free
  std::uint32_t spin_count;  // spins before sleeping
  std::uint32_t reserved[2];
};
static_assert(sizeof(CRITICAL_SECTION) == 24);
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spin_count);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
