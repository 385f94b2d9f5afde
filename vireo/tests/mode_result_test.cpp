/*
 * Checks three things about the mode record: how it is copied into a caller's buffer, which
 * records collect failure bits, and the names the log gives those bits. The tests build their own
 * records with EmptyModeResult and share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "vireo/mode_result.h"

namespace vireo {
namespace {

TEST(ModeResult, SizePrefixedCopyGivesNoMoreThanOffered) {
  ModeResult record = EmptyModeResult();
  record.flags = kModePresent | kModeFast;
  record.depth = 16;
  record.colorFadeSleep = 0.25;
  struct Case {
    std::uint32_t offered;
    std::uint32_t copied;
  };
  for (const Case c : {Case{0, 0}, Case{4, 4}, Case{12, 12}, Case{215, 215}, Case{216, 216}, Case{4096, 216}}) {
    SCOPED_TRACE(c.offered);
    std::array<std::byte, 300> room;
    room.fill(std::byte{0xAB});
    // The first four bytes carry the offered size in and the copied size out. Offering 4096 must
    // therefore leave 216 there, the record's full size.
    std::memcpy(room.data(), &c.offered, 4);
    EXPECT_EQ(CopySizePrefixed(record, room), c.copied);
    std::uint32_t first = 0;
    std::memcpy(&first, room.data(), 4);
    EXPECT_EQ(first, c.copied);
    // Past the copied length the room is untouched; inside it holds the record's bytes.
    for (std::size_t i = std::max<std::size_t>(c.copied, 4); i < room.size(); ++i)
      ASSERT_EQ(room[i], std::byte{0xAB}) << i;
    // The prefix was compared above, so the record's bytes start at 4. Without this guard the row
    // with 0 copied would wrap the unsigned length 0 - 4 to a huge number.
    if (c.copied > 4) {
      EXPECT_EQ(std::memcmp(room.data() + 4, reinterpret_cast<const std::byte*>(&record) + 4, c.copied - 4), 0);
    }
  }
}

TEST(ModeResult, FailuresOnlyLandInRecordsWithoutResult) {
  ModeResult empty = EmptyModeResult();
  NoteModeFailure(empty, kFailGetCaps);
  NoteModeFailure(empty, kFailFlipTest);
  EXPECT_EQ(empty.failures, kFailGetCaps | kFailFlipTest);
  ModeResult present = EmptyModeResult();
  present.flags = kModePresent;
  NoteModeFailure(present, kFailGetCaps);
  EXPECT_EQ(present.failures, 0u);
}

TEST(ModeResult, FailureNamesAsTheLogPrintsThem) {
  EXPECT_EQ(ModeFailureName(kFailSetCooperativeLevel), "SETCOOPERATIVELEVEL_FAILURE");
  EXPECT_EQ(ModeFailureName(kFailBenchmarkCpuStore), "BENCHMARK_CPU_STORE_FAILURE");
  // Not every failure bit has a name; those without one give an empty string.
  EXPECT_EQ(ModeFailureName(kFailFlipTest), "");
  EXPECT_EQ(ModeFailureName(kFailBlitStatusTest), "");
  EXPECT_EQ(EmptyModeResult().size, 216u);
}

}  // namespace
}  // namespace vireo
