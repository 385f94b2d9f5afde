// CPUID leaf 1 reports MMX as NORV_CPU_MMX says, whatever the processor answers; other leaves and
// the other feature bits stay the processor's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "norv/clock.h"

namespace {

// The MMX feature bit of EDX in leaf 1; masking with its complement compares the other 31 bits.
constexpr std::uint32_t kMmx = 1u << 23;

class CpuMmxSetting : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so one test's setting cannot reach the next.
  void TearDown() override { unsetenv("NORV_CPU_MMX"); }
};

TEST_F(CpuMmxSetting, LeafOneReportsTheSettingsAnswer) {
  norv::clock::CpuidRegisters processor;
  const bool hasLeaf = norv::clock::read_cpuid(1, processor);

  setenv("NORV_CPU_MMX", "1", 1);
  norv::clock::CpuidRegisters on;
  ASSERT_TRUE(norv::clock::read_cpuid(1, on));
  EXPECT_NE(on.edx & kMmx, 0u);
  EXPECT_EQ(on.edx & ~kMmx, processor.edx & ~kMmx);
  EXPECT_EQ(on.eax, processor.eax);

  // The same process changes the setting between reads, so the variable must be looked up on each
  // call, not remembered from the first.
  setenv("NORV_CPU_MMX", "0", 1);
  norv::clock::CpuidRegisters off;
  EXPECT_EQ(norv::clock::read_cpuid(1, off), hasLeaf);
  EXPECT_EQ(off.edx & kMmx, 0u);
  EXPECT_EQ(off.edx & ~kMmx, processor.edx & ~kMmx);
}

TEST_F(CpuMmxSetting, AnotherValueLeavesTheProcessorsAnswer) {
  norv::clock::CpuidRegisters processor, asked;
  const bool hasLeaf = norv::clock::read_cpuid(1, processor);
  setenv("NORV_CPU_MMX", "yes", 1);
  EXPECT_EQ(norv::clock::read_cpuid(1, asked), hasLeaf);
  EXPECT_EQ(asked.edx, processor.edx);
}

TEST_F(CpuMmxSetting, OtherLeavesAreNotTouched) {
  norv::clock::CpuidRegisters processor, asked;
  const bool hasLeaf = norv::clock::read_cpuid(0, processor);
  setenv("NORV_CPU_MMX", "1", 1);
  EXPECT_EQ(norv::clock::read_cpuid(0, asked), hasLeaf);
  // In leaf 0 EDX holds part of the vendor name, which a forced bit 23 would corrupt.
  EXPECT_EQ(asked.edx, processor.edx);
  EXPECT_EQ(asked.ebx, processor.ebx);
}

}  // namespace
