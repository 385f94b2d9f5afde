/*
 * Tests two helpers: parse_strace_table, fed fixed text, and measure_usage, which runs real
 * commands. The parser tests start no process. The usage tests need /usr/bin/time, and one needs
 * /usr/bin/python3, so they fail where those are missing. Their limits are wide bounds, since
 * exact memory figures differ between machines.
 */
#include "bench_counts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using norv::bench::parse_strace_table;

// Rows run by time, and all but openat and the total leave the errors column blank, so a row has
// five or six fields.
constexpr const char* kTable =
    "% time     seconds  usecs/call     calls    errors syscall\n"
    "------ ----------- ----------- --------- --------- ----------------\n"
    " 32.44    0.003554        3554         1           execve\n"
    " 24.19    0.002650          77        34        13 openat\n"
    " 10.75    0.001178         235         5           mprotect\n"
    "  6.10    0.000668          95         7           read\n"
    "  5.41    0.000593          19        30           mmap\n"
    "  0.00    0.000000           0         1           statx\n"
    "------ ----------- ----------- --------- --------- ----------------\n"
    "100.00    0.010954          75        78        13 total\n";

TEST(StraceTable, GivesTheTotalAndTheThreeMostMadeKindsWhateverTheirTimeOrder) {
  const auto calls = parse_strace_table(kTable);
  ASSERT_TRUE(calls.traced);
  EXPECT_EQ(calls.total, 78);
  // read is fourth by time but third by calls: its 7 pass mprotect's 5. The total line's 78 must
  // not be taken for a kind.
  const std::vector<std::pair<std::string, long>> top = {{"openat", 34}, {"mmap", 30}, {"read", 7}};
  EXPECT_EQ(calls.top, top);
}

TEST(StraceTable, WithoutATotalIsNotTraced) {
  // No output, a failed trace and a heading without rows must each give a reason as well as traced
  // being false.
  for (const char* text : {"", "strace: ptrace(PTRACE_TRACEME, ...): Operation not permitted\n",
                           "% time     seconds  usecs/call     calls    errors syscall\n"}) {
    const auto calls = parse_strace_table(text);
    EXPECT_FALSE(calls.traced) << text;
    EXPECT_FALSE(calls.why_not.empty()) << text;
  }
}

// The kernel keeps the peak of a process's memory from before its exec, which for a child
// started straight from a large program is that program's: the command's own peak is wanted.
TEST(CommandUsage, PeakIsTheCommandsOwnNotThisProgramsMemory) {
  std::vector<std::uint8_t> held(std::size_t{256} << 20);
  // One write for each 4096-byte step keeps all 256 MiB resident; the check of held[4096] at the
  // end keeps the block in use across the measurement. A peak that included it would be far over
  // the 64 MiB limit.
  for (std::size_t i = 0; i < held.size(); i += 4096) held[i] = 1;
  norv::bench::Usage usage;
  ASSERT_TRUE(norv::bench::measure_usage({"true"}, usage)) << "/usr/bin/time (package time) is needed";
  EXPECT_GT(usage.peak_kib, 0);
  EXPECT_LT(usage.peak_kib, 64 * 1024);
  EXPECT_GT(usage.minor_faults, 0);
  EXPECT_EQ(held[4096], 1);
}

TEST(CommandUsage, PeakFollowsWhatTheCommandHolds) {
  norv::bench::Usage small, large;
  ASSERT_TRUE(norv::bench::measure_usage({"/usr/bin/python3", "-c", "pass"}, small));
  ASSERT_TRUE(norv::bench::measure_usage({"/usr/bin/python3", "-c", "x = bytearray(96 << 20)"}, large));
  // Subtracting the small run cancels the interpreter's own memory. Of the 96 MiB held, 80 MiB
  // must show: 81,920 KiB here, and 20,480 faults at 4 KiB a page below.
  EXPECT_GT(large.peak_kib - small.peak_kib, 80 * 1024);
  EXPECT_GT(large.minor_faults - small.minor_faults, 80 * 256);
}

}  // namespace
