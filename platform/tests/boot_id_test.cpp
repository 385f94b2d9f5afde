/*
 * Reads the identifier of the machine's current start twice and requires equal results that are
 * not all zero, skipping where unavailable.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "norv/boot_id.h"

namespace {

TEST(BootIdentifier, SameWithinOneMachineStart) {
  norv::BootIdentifier first{}, second{};
  if (!norv::read_boot_identifier(first)) GTEST_SKIP() << "the system does not tell its start";
  ASSERT_TRUE(norv::read_boot_identifier(second));
  EXPECT_EQ(first, second);
  EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](std::uint8_t byte) { return byte != 0; }));
}

}  // namespace
