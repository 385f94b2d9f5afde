#include <gtest/gtest.h>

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
