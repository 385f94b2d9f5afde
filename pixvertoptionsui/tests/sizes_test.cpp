// The stored size as the dialog writes it, and the bytes a picture of each pixel format needs.
#include <gtest/gtest.h>

#include "colour/storage_size.h"
#include "dialog/byte_size.h"

namespace {

TEST(Sizes, ByteSizesInBytesKilobytesAndMegabytes) {
  const std::pair<long, const char*> cases[] = {
      {0, "0Bytes"},     {1000, "1000Bytes"}, {1024, "1024Bytes"}, {1025, "1.0K"},
      {2048, "2.0K"},    {1048575, "1024.0K"}, {3145728, "3.0M"},   {1572864, "1.5M"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(pixoptions::FormatByteSize(bytes, 1), text) << bytes;
  EXPECT_EQ(pixoptions::FormatByteSize(2560, 0), "2K");
}

TEST(Sizes, StorageSizeForEveryCode) {
  // 10 x 3 pictures: bits per pixel, padding of rows, then the total rounded up to 16.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0x1, 48},     {0x2, 64},     {0x4, 64},     {0x8, 96},     {0x10, 128},    {0x20, 192},   {0x40, 96},
      {0x80, 128},   {0x100, 128},  {0x200, 192},  {0x400, 96},   {0x800, 128},   {0x1000, 192}, {0x2000, 240},
      {0x4000, 48},  {0x8000, 64},  {0x10000, 32}, {0x20000, 64}, {0x40000, 96},
  };
  for (const auto& [code, bytes] : cases) EXPECT_EQ(pixoptions::PictureStorageSize(code, 10, 3), bytes) << code;
  EXPECT_EQ(pixoptions::PictureStorageSize(0x800, 35, 26), 3648u);
  EXPECT_EQ(pixoptions::PictureStorageSize(0x400, 10, -3), 96u);  // bottom-up heights count whole
  EXPECT_EQ(pixoptions::PictureStorageSize(0x400, 0, 3), 0u);
  EXPECT_EQ(pixoptions::PictureStorageSize(0x400, 10, 0), 0u);
  EXPECT_EQ(pixoptions::PictureStorageSize(0x3, 10, 3), 0u);
}

}  // namespace
