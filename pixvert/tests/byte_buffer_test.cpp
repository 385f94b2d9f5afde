/*
 * Checks that a byte buffer grows only when asked for more than it holds, and that freeing it
 * leaves no capacity and a null pointer.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pixvert/core/streams/byte_buffer.h"

namespace {

TEST(ByteBuffer, KeepsContentsOnlyWhenAsked) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    pixvert::ByteBuffer buffer(keep);
    ASSERT_EQ(buffer.Reserve(4), S_OK);
    std::memcpy(buffer.data(), "abcd", 4);
    ASSERT_EQ(buffer.Reserve(2), S_OK);  // large enough already
    EXPECT_EQ(buffer.capacity(), 4);
    ASSERT_EQ(buffer.Reserve(8), S_OK);
    EXPECT_EQ(buffer.capacity(), 8);
    // Without the keep flag nothing is promised about the old bytes after growth.
    if (keep) {
      EXPECT_EQ(std::memcmp(buffer.data(), "abcd", 4), 0);
    }
    buffer.Free();
    EXPECT_EQ(buffer.capacity(), 0);
    EXPECT_EQ(buffer.data(), nullptr);
  }
}

}  // namespace
