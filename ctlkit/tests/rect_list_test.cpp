// The cut-out list: the differences it finds between a look and its background, the look written
// back from them, its record form, and damaged or hostile records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ctlkit/bitmap.h"
#include "ctlkit/rect_list.h"
#include "look_pictures.h"
#include "memory_streams.h"
#include "win/user.h"

using ctlkit::RectList;
using ctlkit::test::Bytes;
using ctlkit::test::MemoryStream;
using ctlkit::test::StreamBytes;
using look_test::Canvas24;

namespace {

// A picture whose every pixel differs from its neighbours.
Canvas24 Gradient(int width, int height, int bit_count = 24) {
  Canvas24 canvas(width, height, RGB(0, 0, 0), false, bit_count);
  const int bytes = bit_count / 8;
  // Bitmap rows are padded to whole 4-byte words. At 41 pixels of 24 bits the 984 bits round up to
  // 31 words, so the stride is 124 bytes for 123 bytes of colour.
  const int stride = ((width * bit_count + 31) / 32) * 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Row 0 is the top of the picture but the last row in memory, hence height - 1 - y.
      BYTE* p = canvas.bits() + std::size_t(height - 1 - y) * std::size_t(stride) + std::size_t(x * bytes);
      // The order in memory is blue, green, red. Blue moves by 7 a column and green by 5 a row,
      // wrapping at 256, while red is x + y. At 32 bits the fourth byte is left as the canvas made
      // it.
      p[0] = BYTE(x * 7);
      p[1] = BYTE(y * 5);
      p[2] = BYTE(x + y);
    }
  return canvas;
}

// Fills the half-open area, right and bottom excluded. Nothing is clipped, so the area must lie
// inside the canvas or the writes leave its bits.
void Paint(Canvas24& canvas, const RECT& area, COLORREF colour) {
  const int bytes = canvas.header()->biBitCount / 8;
  const int stride = ((canvas.width() * canvas.header()->biBitCount + 31) / 32) * 4;
  for (LONG y = area.top; y < area.bottom; ++y)
    for (LONG x = area.left; x < area.right; ++x) {
      BYTE* p = canvas.bits() + std::size_t(canvas.height() - 1 - y) * std::size_t(stride) + std::size_t(x * bytes);
      p[0] = GetBValue(colour);
      p[1] = GetGValue(colour);
      p[2] = GetRValue(colour);
    }
}

// The record only points at the canvas's header and bits, so the canvas must outlive its use. Any
// depth other than 32 gets the 24-bit kind, so for the 8-bit canvas below only the header tells
// the real depth.
SNorvBitMap Record(Canvas24& canvas) {
  return SNorvBitMap{canvas.header(), canvas.header()->biBitCount == 32 ? ctlkit::kBitmapAlpha32 : ctlkit::kBitmapRgb24,
                     canvas.bits()};
}

// Adds up the areas of the entries, so a pixel lying in two rectangles would count twice.
long CoveredPixels(const RectList& list) {
  long covered = 0;
  for (const auto& entry : list.entries())
    covered += (entry.rect.right - entry.rect.left) * (entry.rect.bottom - entry.rect.top);
  return covered;
}

TEST(RectList, FindsTheDifferencesAndWritesTheLookBack) {
  struct Case {
    const char* name;
    std::vector<RECT> changed;
    int background_bits;
    long entries;  // -1: any number
    long most_covered;
  };
  // The expected areas follow from the half-open rectangles: {30, 12, 41, 35} is 11 wide and 23
  // high, and the two separate blocks are 4 x 4 and 30 x 10. The 32-bit case pairs a 32-bit
  // background with a 24-bit look and still expects only the painted 100 pixels, so the fourth
  // byte must not count as a difference.
  const Case cases[] = {
      {"no difference", {}, 24, 0, 0},
      {"one pixel in the last corner", {{99, 69, 100, 70}}, 24, 1, 1},
      {"a block across cell borders", {{30, 12, 41, 35}}, 24, 1, 11 * 23},
      {"two separate blocks", {{2, 2, 6, 6}, {60, 40, 90, 50}}, 24, 2, 16 + 300},
      {"over a 32-bit background", {{10, 10, 20, 20}}, 32, 1, 100},
      {"everything", {{0, 0, 100, 70}}, 24, -1, 7000},
  };
  for (const Case& c : cases) {
    Canvas24 background = Gradient(100, 70, c.background_bits);
    Canvas24 look = Gradient(100, 70);
    // Red in the gradient is x + y, at most 99 + 69 = 168 here, so red 250 makes every painted
    // pixel a real difference and the expected areas are exact.
    for (const RECT& r : c.changed) Paint(look, r, RGB(250, 10, 200));
    RectList list;
    ASSERT_EQ(list.FromBitmap(Record(background), Record(look)), S_OK) << c.name;
    if (c.entries >= 0) {
      EXPECT_EQ(long(list.entries().size()), c.entries) << c.name;
    }
    // The area must match exactly. For the fully painted look, however many entries there are,
    // they must add up to 100 x 70 = 7000.
    EXPECT_EQ(CoveredPixels(list), c.most_covered) << c.name;

    // The target starts in a colour of its own, so a pixel written neither from the background nor
    // from an entry shows up in the comparison.
    Canvas24 target(100, 70, RGB(1, 2, 3));
    ASSERT_EQ(list.FromBitmapDiff(Record(background), Record(target)), 0) << c.name;
    EXPECT_EQ(target.pixels(), look.pixels()) << c.name;
  }
}

TEST(RectList, RefusesPicturesThatDoNotMatch) {
  Canvas24 background = Gradient(40, 30);
  Canvas24 look = Gradient(40, 30);
  // Gives the list one entry, so the check after the refused builds can tell a kept list from a
  // cleared one.
  Paint(look, RECT{1, 1, 5, 5}, RGB(9, 9, 9));
  RectList list;
  ASSERT_EQ(list.FromBitmap(Record(background), Record(look)), S_OK);

  Canvas24 wider = Gradient(41, 30);
  Canvas24 grey(40, 30, RGB(0, 0, 0), false, 8);
  EXPECT_EQ(list.FromBitmap(Record(background), Record(wider)), E_INVALIDARG);
  EXPECT_EQ(list.FromBitmap(Record(grey), Record(look)), E_INVALIDARG);
  EXPECT_EQ(list.entries().size(), 1u) << "a refused build keeps the list";
  // Three mismatches with a good list: a target of another width, a background of another width,
  // and an 8-bit target. Only the sign of the answer is fixed, negative for refusal against 0 for
  // success.
  EXPECT_LT(list.FromBitmapDiff(Record(background), Record(wider)), 0);
  EXPECT_LT(list.FromBitmapDiff(Record(wider), Record(look)), 0);
  EXPECT_LT(list.FromBitmapDiff(Record(background), Record(grey)), 0);
}

TEST(RectList, RecordRoundTrips) {
  Canvas24 background = Gradient(64, 48);
  Canvas24 look = Gradient(64, 48);
  Paint(look, RECT{3, 4, 20, 9}, RGB(200, 0, 0));
  Paint(look, RECT{40, 30, 64, 48}, RGB(0, 200, 0));
  RectList list;
  ASSERT_EQ(list.FromBitmap(Record(background), Record(look)), S_OK);
  ASSERT_EQ(list.entries().size(), 2u);

  IStream* stream = MemoryStream();
  ASSERT_EQ(list.Save(stream), S_OK);
  const Bytes bytes = StreamBytes(stream);
  stream->Release();
  ASSERT_EQ(bytes.size(), list.RecordSize());
  // Pixels are stored without row padding: the 17-pixel rows take 51 bytes, not 52. That makes (85
  // + 432) * 3 = 1551 bytes.
  const std::uint32_t pixels = (17 * 5 + 24 * 18) * 3;
  // 16 bytes of list header, 8 bytes of size and kind for each entry, 16 bytes for each rectangle,
  // then the pixels: 16 + 16 + 32 + 1551 = 1615. The leading length word does not count itself, so
  // the whole record is 1619 bytes.
  const std::uint32_t total = 16 + 8 * 2 + 2 * 16 + pixels;
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, int(total));
  EXPECT_EQ(bytes.size(), 4u + total);

  RectList loaded;
  IStream* again = MemoryStream(bytes);
  ASSERT_EQ(loaded.Load(again), S_OK);
  ULARGE_INTEGER position{};
  again->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position);
  EXPECT_EQ(position.QuadPart, bytes.size()) << "the stream stands after the record";
  again->Release();
  ASSERT_EQ(loaded.entries().size(), 2u);
  EXPECT_EQ(loaded.width(), 64);
  EXPECT_EQ(loaded.height(), 48);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(EqualRect(&loaded.entries()[i].rect, &list.entries()[i].rect)) << i;
    EXPECT_EQ(loaded.entries()[i].pixels, list.entries()[i].pixels) << i;
  }
  Canvas24 target(64, 48);
  ASSERT_EQ(loaded.FromBitmapDiff(Record(background), Record(target)), 0);
  EXPECT_EQ(target.pixels(), look.pixels());
}

// A record written by hand.
class RecordBytes {
 public:
  // Appends the value low byte first, whatever the host's byte order, and returns the object so
  // that calls can be chained.
  RecordBytes& Word(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(BYTE(value >> (8 * i)));
    return *this;
  }
  RecordBytes& Fill(std::size_t count) {
    bytes_.insert(bytes_.end(), count, BYTE(0x5A));
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// One entry of `rect` in a width x height list, with `pixel_bytes` of pixels.
RecordBytes OneEntry(RECT rect, std::uint32_t pixel_bytes, std::uint32_t kind = 1, LONG width = 8, LONG height = 8) {
  RecordBytes r;
  // An entry's size covers its rectangle and pixels, but not the size and kind words before it.
  // For the sound 2 x 2 entry it is 16 + 12 = 28, and the total word is 16 + 8 + 28 = 52.
  const std::uint32_t size = 16 + pixel_bytes;
  r.Word(16 + 8 + size).Word(1).Word(std::uint32_t(width)).Word(std::uint32_t(height)).Word(0).Word(size).Word(kind);
  r.Word(std::uint32_t(rect.left)).Word(std::uint32_t(rect.top)).Word(std::uint32_t(rect.right)).Word(std::uint32_t(rect.bottom));
  r.Fill(pixel_bytes);
  return r;
}

TEST(RectList, RefusesDamagedAndHostileRecords) {
  struct Case {
    const char* name;
    Bytes bytes;
    HRESULT expected;
  };
  // Each damaged entry keeps its other fields consistent so that one check is tested at a time:
  // {6, 6, 10, 10} carries the right 4 * 4 * 3 = 48 bytes but leaves the 8 x 8 background, and the
  // empty rectangle has the 0 bytes its area asks for. The entry size 0xFFFFFFF0 would wrap if
  // added to an offset in 32 bits.
  const Case cases[] = {
      {"a sound record of one 2 x 2 entry", OneEntry({1, 1, 3, 3}, 12).bytes(), S_OK},
      {"a total above 5,000,000", RecordBytes().Word(6000000).Word(0).Word(0).Word(0).Word(0).bytes(), E_FAIL},
      {"a total beyond the stream's end", RecordBytes().Word(4000).Word(0).Word(8).Word(8).Word(0).bytes(), E_FAIL},
      {"a total below the header", RecordBytes().Word(8).Word(0).Word(0).bytes(), E_FAIL},
      {"a count the record cannot hold", RecordBytes().Word(16).Word(0xFFFFFFFF).Word(8).Word(8).Word(0).bytes(), E_FAIL},
      {"sizes running past the record",
       RecordBytes().Word(16 + 8 + 4).Word(1).Word(8).Word(8).Word(0).Word(0xFFFFFFF0).Word(1).Fill(4).bytes(), E_FAIL},
      {"a rectangle outside the background", OneEntry({6, 6, 10, 10}, 48).bytes(), E_FAIL},
      {"an empty rectangle", OneEntry({3, 3, 3, 5}, 0).bytes(), E_FAIL},
      {"pixels that do not fill the rectangle", OneEntry({1, 1, 3, 3}, 11).bytes(), E_FAIL},
      {"an unknown entry kind", OneEntry({1, 1, 3, 3}, 12, 7).bytes(), E_FAIL},
      {"a stream too short for the total", Bytes{1, 2}, E_FAIL},
  };
  for (const Case& c : cases) {
    RectList list;
    Canvas24 background = Gradient(8, 8);
    Canvas24 look = Gradient(8, 8);
    // The list starts with one entry whose right edge is 1. The hand-made entries have other right
    // edges, so the check after a refusal also notices an entry that was replaced.
    Paint(look, RECT{0, 0, 1, 1}, RGB(1, 1, 1));
    ASSERT_EQ(list.FromBitmap(Record(background), Record(look)), S_OK);
    IStream* stream = MemoryStream(c.bytes);
    EXPECT_EQ(list.Load(stream), c.expected) << c.name;
    stream->Release();
    if (c.expected != S_OK) {
      ASSERT_EQ(list.entries().size(), 1u) << c.name << ": a refused record keeps the list";
      EXPECT_EQ(list.entries()[0].rect.right, 1) << c.name;
    }
  }
}

}  // namespace
