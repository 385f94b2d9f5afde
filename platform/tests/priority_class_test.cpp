// The process priority class is recorded, never given to the host: every class reads back as
// set, except real time, which is granted as high.
#include <gtest/gtest.h>

#include "win/errors.h"
#include "win/process.h"

namespace {

TEST(PriorityClass, EachClassReadsBackAsGrantedAndRealTimeBecomesHigh) {
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
  struct Case {
    DWORD asked;
    DWORD granted;
  };
  // The normal class comes last so that the process is left as it started; the next test expects
  // to find it normal when both run in one process.
  for (Case c : {Case{IDLE_PRIORITY_CLASS, IDLE_PRIORITY_CLASS},
                 Case{BELOW_NORMAL_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS},
                 Case{ABOVE_NORMAL_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS},
                 Case{HIGH_PRIORITY_CLASS, HIGH_PRIORITY_CLASS},
                 Case{REALTIME_PRIORITY_CLASS, HIGH_PRIORITY_CLASS},
                 Case{NORMAL_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS}}) {
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), c.asked)) << c.asked;
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), c.granted) << c.asked;
  }
}

TEST(PriorityClass, UnknownClassesAndOtherProcessesAreRefused) {
  // Cleared first, so that the code read below can only come from the refused call.
  SetLastError(0);
  EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x1234));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A refused class must leave the recorded one untouched.
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);

  // A made-up value that no call here returned, standing for a process other than the current one.
  HANDLE other = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(0x4242));
  EXPECT_FALSE(SetPriorityClass(other, HIGH_PRIORITY_CLASS));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // Zero is no priority class; it is how the getter reports failure.
  EXPECT_EQ(GetPriorityClass(other), 0u);
}

}  // namespace
