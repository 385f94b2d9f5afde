/*
 * Checks that ReadCpuId cuts the processor's CPUID registers into the right record fields, with
 * the clock library's reading as reference.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/cpu_id.h"
#include "norv/clock.h"

namespace vireo {
namespace {

TEST(ReadCpuId, SplitsTheProcessorsAnswer) {
  CpuIdRecord record;
  norv::clock::CpuidRegisters leaf0, leaf1;
  if (!norv::clock::read_cpuid(0, leaf0)) {
    EXPECT_EQ(ReadCpuId(record), static_cast<HRESULT>(0xE8100035u));
    return;
  }
  ASSERT_EQ(ReadCpuId(record), S_OK);
  EXPECT_EQ(std::strlen(record.vendor), 12u);
  EXPECT_EQ(std::memcmp(record.vendor, &leaf0.ebx, 4), 0);
  // The vendor text runs through EBX, EDX and ECX, so EDX fills bytes 4 to 7.
  EXPECT_EQ(std::memcmp(record.vendor + 4, &leaf0.edx, 4), 0);
  EXPECT_EQ(record.highestFunction, static_cast<std::uint8_t>(leaf0.eax));
  if (leaf0.eax >= 1 && norv::clock::read_cpuid(1, leaf1)) {
    // An EAX of 0x0F29 gives stepping 9, model 2, family 15 and type 0.
    EXPECT_EQ(record.stepping, leaf1.eax & 0xF);
    EXPECT_EQ(record.model, (leaf1.eax >> 4) & 0xF);
    EXPECT_EQ(record.family, (leaf1.eax >> 8) & 0xF);
    EXPECT_EQ(record.processorType, (leaf1.eax >> 12) & 0x3);
    EXPECT_EQ(record.featureFlags, leaf1.edx);
  }
}

}  // namespace
}  // namespace vireo
