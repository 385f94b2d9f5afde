// The acquisition's "snap.psr" dump: records at fixed offsets, and what a failure leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/snap_dump.h"
#include "norv/file_fault_test.h"
#include "norv/test_support.h"

namespace fotrixp::test {
namespace {

// Builds a little-endian number from its highest byte down: 00 10 05 00 gives 0x00051000. The BYTE
// cast keeps a char of 0x80 or more from being sign-extended into the upper bits.
std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | BYTE(bytes[at + std::size_t(i)]);
  return value;
}

TEST(SnapDumpTest, RecordsStartAtMultiplesOfTheFieldRecord) {
  const std::filesystem::path folder = norv::test::fresh_dir("dump");
  const std::string path = (folder / SnapDump::kFileName).string();
  SnapDump dump;
  ASSERT_TRUE(dump.open(path));
  const std::vector<BYTE> field(10000, 0x5A);
  for (int pass : {0, 1, 2}) {
    dump.begin_record(pass, WORD(0x0028 + pass), 0x51000);
    dump.write(field);
  }
  dump.close();
  const std::string bytes = norv::test::file_text(path);
  // Two whole records precede the last one, which ends after its 10 header bytes and 10000 field
  // bytes without padding. The header is the 4-byte tag, a WORD and a DWORD, which gives the
  // offsets 4, 6 and 10 below.
  ASSERT_EQ(bytes.size(), std::size_t(2 * SnapDump::kRecordBytes + 10 + field.size()));
  for (int pass : {0, 1, 2}) {
    const std::size_t at = std::size_t(pass) * SnapDump::kRecordBytes;
    EXPECT_EQ(bytes.substr(at, 4), "SNAP");
    EXPECT_EQ(BYTE(bytes[at + 4]) | (BYTE(bytes[at + 5]) << 8), 0x0028 + pass);
    EXPECT_EQ(u32_at(bytes, at + 6), 0x51000u);
    EXPECT_EQ(BYTE(bytes[at + 10]), 0x5A);
  }
  // A failed acquisition leaves no dump.
  SnapDump again;
  // The path still holds the first dump, and discard has to remove that file too.
  ASSERT_TRUE(again.open(path));
  again.discard();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(again.open((folder / "missing" / SnapDump::kFileName).string()));
}

}  // namespace
}  // namespace fotrixp::test
