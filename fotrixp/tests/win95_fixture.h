// Tests of the direct port transport: the system answers as Windows 95 (whose devices take that
// transport) on the virtual clock, and answers as itself again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "norv/version_test.h"

namespace fotrixp::test {

// Chosen before the clock is first read.
inline const bool g_win95_virtual_clock = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

class Windows95Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_win95_virtual_clock);
    norv::sysinfo::answer_version_as(norv::sysinfo::TestSystem::windows_95);
  }
  void TearDown() override { norv::sysinfo::answer_own_version(); }
};

}  // namespace fotrixp::test
