// The browser's info tip texts: sizes in bytes, whole kilobytes and tenths of megabytes and
// gigabytes, a drive's free space in parentheses, and the quoted name of an underscore item.
#include <gtest/gtest.h>

#include "browser/tip_text.h"

namespace binsrv {
namespace {

TEST(TipText, SizesFreeSpaceAndNames) {
  struct Case {
    DWORD mask;
    ULONGLONG size;
    ULONGLONG free;
    bool quote;
    const char* text;
  };
  const Case cases[] = {
      {BIN_INFO_SIZE, 1023, 0, false, "1023 Bytes"},
      {BIN_INFO_SIZE, 1048575, 0, false, "1023KB"},
      {BIN_INFO_SIZE, 1572864, 0, false, "1.5 MB"},
      {BIN_INFO_SIZE, 2147483648ull, 0, false, "2.0 GB"},
      {BIN_INFO_FREE_BYTES, 0, 500, false, "500 Byte Free)"},
      {BIN_INFO_TOTAL_BYTES | BIN_INFO_FREE_BYTES, 4096, 500, false, "4KB (500 Byte Free)"},
      {BIN_INFO_NAME | BIN_INFO_SIZE, 10, 0, true, "\"_shot\" 10 Bytes"},
      {BIN_INFO_NAME, 10, 0, false, ""},
  };
  for (const Case& c : cases) {
    BinItemInfo info{};
    info.mask = c.mask;
    info.size = info.totalBytes = c.size;
    info.freeBytes = c.free;
    info.text = "_shot";
    EXPECT_EQ(tip_text(info, c.quote), c.text) << c.text;
  }
}

}  // namespace
}  // namespace binsrv
