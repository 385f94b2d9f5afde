// Interlocked operations and recursive critical sections.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "win/sync.h"

namespace {

// Checks on one thread what the interlocked calls hand back, then uses short-lived threads as
// outside observers of a section's ownership, and last races several threads on a plain counter.
// Increment and decrement return the new value, while exchange, add and compare-exchange return
// the old one. Sections are deleted only after the threads that touch them have been joined.
TEST(Interlocked, ReturnValuesFollowWin32) {
  LONG value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(InterlockedExchangeAdd(&value, -4), 9);  // the value before
  EXPECT_EQ(value, 5);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 4), 5);  // no match: unchanged
  EXPECT_EQ(value, 5);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 5), 5);
  EXPECT_EQ(value, 1);
  LONG edge = 0x7FFFFFFF;
  EXPECT_EQ(InterlockedIncrement(&edge), static_cast<LONG>(0x80000000u));  // wraps
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));  // the owner enters again
  BOOL other = TRUE;
  // The attempt needs a thread of its own, since the owner would simply enter again. Joining at
  // once makes the result ready to read on the next line.
  std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&section);
  std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(other);  // still held once
  LeaveCriticalSection(&section);
  std::thread([&] {
    other = TryEnterCriticalSection(&section);
    if (other) LeaveCriticalSection(&section);
  }).join();
  EXPECT_TRUE(other);
  DeleteCriticalSection(&section);
}

TEST(CriticalSection, GuardsACounterUnderContention) {
  CRITICAL_SECTION section;
  InitializeCriticalSectionAndSpinCount(&section, 0);
  long counter = 0;
  constexpr int kThreads = 4, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        EnterCriticalSection(&section);
        EnterCriticalSection(&section);
        // Read and write are separate steps on a plain long, so two threads inside at once would
        // lose increments and leave the total below 4 * 20000 = 80000.
        long seen = counter;
        counter = seen + 1;
        LeaveCriticalSection(&section);
        LeaveCriticalSection(&section);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, kThreads * kRounds);
  DeleteCriticalSection(&section);
}

}  // namespace
