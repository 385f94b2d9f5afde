#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/streams/memory_stream.h"

namespace {

TEST(TranslatorChecks, PictureSizes) {
  EXPECT_TRUE(pixvert::picture_size_acceptable("a.bmp", 640, 480, 0x400));
  EXPECT_FALSE(pixvert::picture_size_acceptable("a.bmp", 0, 480, 0x400));
  EXPECT_FALSE(pixvert::picture_size_acceptable("a.bmp", 640, -1, 0x400));
  EXPECT_FALSE(pixvert::picture_size_acceptable("a.bmp", 70000, 1, 0x400));
  EXPECT_FALSE(pixvert::picture_size_acceptable("a.bmp", 65535, 65535, 0x800));  // 16 GB
  EXPECT_FALSE(pixvert::picture_size_acceptable("a.bmp", 4, 4, 0x3));
  EXPECT_TRUE(pixvert::declared_size_plausible("a.rle", 1000, 54, 128));
  EXPECT_FALSE(pixvert::declared_size_plausible("a.rle", 12ull << 30, 54, 128));
  EXPECT_FALSE(pixvert::declared_size_plausible("a.rle", 10, 0, 128));
}

// A load that converts its picture holds the decoded picture and the converted one at once.
TEST(TranslatorChecks, PictureSizesCountTheConversionALoadMakes) {
  struct Case {
    std::int64_t side;
    std::uint32_t decoded, converted;
    bool acceptable;
  } cases[] = {
      {16384, 0x4000, 0, true},        // 256 MB of 8-bit palette pixels, kept as they are
      {16384, 0x4000, 0x4000, true},   // asked for in their own format
      {8192, 0x4000, 0x800, true},     // 64 MB and 256 MB
      {16384, 0x4000, 0x800, false},   // 256 MB and 1 GB
      {16384, 0x4000, 0x3, true},      // no such format: nothing to convert to
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixvert::picture_size_acceptable("a.wpg", c.side, c.side, c.decoded, c.converted), c.acceptable)
        << c.side << " " << c.converted;
  EXPECT_NE(std::string(pixvert::last_refusal()).find("converted to 0x800"), std::string::npos) << pixvert::last_refusal();
}

// A coding library's error names the library once, whether or not its message does.
TEST(TranslatorChecks, LibraryErrorsNameTheLibraryOnce) {
  struct Case {
    const char* message;
    const char* reason;
  } cases[] = {
      {"IHDR: CRC error", "PNG IHDR: CRC error"},
      {"PNG unsigned integer out of range", "PNG unsigned integer out of range"},
      {"PNGs inside", "PNG PNGs inside"},
      {"", "PNG "},
      {nullptr, "PNG "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixvert::refuse_for_library(E_FAIL, "a.png", "PNG", c.message), E_FAIL);
    EXPECT_STREQ(pixvert::last_refusal(), c.reason);
  }
}

TEST(TranslatorChecks, ShortReadsFail) {
  HRESULT hr = S_OK;
  pixvert::ComPtr<IPixvertStream> stream;
  pixvert::MemoryStream::CreateObject(nullptr, &hr)->NonDelegatingQueryInterface(IID_IPixvertStream, stream.put_void());
  ASSERT_EQ(stream->Open("x", pixvert::kAccessWrite), S_OK);
  ASSERT_EQ(stream->WriteWord(0x0102), S_OK);
  ASSERT_EQ(stream->Open("x", pixvert::kAccessRead), S_OK);
  pixvert::ExactReader reader(stream.get());
  BYTE bytes[4];
  EXPECT_EQ(reader.read(bytes, 4), E_FAIL);
  stream->Seek(0, pixvert::kSeekFromStart);
  WORD word = 0;
  EXPECT_EQ(reader.read_word(&word), S_OK);
  EXPECT_EQ(reader.read_byte(bytes), E_FAIL);
}

TEST(TranslatorChecks, RowWriterStaysInsideItsRows) {
  std::vector<BYTE> bits(2 * 8, 0);  // two rows of 6 useful bytes, 8 apart
  pixvert::BoundedRowWriter rows(bits, 8, 6, 2);
  EXPECT_TRUE(rows.run(0xAA, 4));
  EXPECT_FALSE(rows.run(0xBB, 3));  // would pass the row's end
  EXPECT_TRUE(rows.copy(std::vector<BYTE>{1, 2}));
  EXPECT_FALSE(rows.put(9));
  EXPECT_TRUE(rows.next_row());
  EXPECT_FALSE(rows.move(0, 1));    // no row below the last
  EXPECT_TRUE(rows.move(5, 0));
  EXPECT_TRUE(rows.put(7));
  EXPECT_TRUE(rows.next_row());
  EXPECT_TRUE(rows.finished());
  EXPECT_FALSE(rows.put(1));
  EXPECT_FALSE(rows.next_row());
  EXPECT_EQ(bits[6], 0);   // padding untouched
  EXPECT_EQ(bits[13], 7);

  std::vector<BYTE> small(14);
  pixvert::BoundedRowWriter clipped(small, 8, 6, 5);  // memory for two rows only
  EXPECT_TRUE(clipped.next_row());
  EXPECT_TRUE(clipped.run(1, 2));
  EXPECT_TRUE(clipped.next_row());
  EXPECT_TRUE(clipped.finished());
}

}  // namespace
