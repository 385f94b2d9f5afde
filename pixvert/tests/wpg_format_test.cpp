// The office graphic translator against files built here record by record, its saves against
// the records they must hold, and both against ImageMagick's reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/formats/wpg/wpg_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;
using Bytes = std::vector<std::uint8_t>;

// Hands the base fixture the translator's class id and the extension "wpg"; the tests use format_,
// folder_, path() and save_picture() without declaring them here.
class WpgFormatTest : public t::TranslatorFixture {
 protected:
  WpgFormatTest() : TranslatorFixture(CLSID_WpgFormat, "wpg") {}
};

// Appends the low 16 bits of value, low byte first, so 772 becomes 04 03. Higher bits are dropped
// silently.
void word(Bytes& out, unsigned value) { out.insert(out.end(), {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}); }

// A record: its type, its length in the short forms, its data.
Bytes record(std::uint8_t type, const Bytes& data) {
  Bytes out{type};
  // 255 is the mark for the longer form, so 254 is the largest length one byte can state. 300
  // bytes of data get FF 2C 01. A length of 32768 or more would set the top bit of the word, which
  // marks the 32-bit form that the saver test below expects, so data passed here must stay
  // shorter.
  if (data.size() < 255) {
    out.push_back(static_cast<std::uint8_t>(data.size()));
  } else {
    out.push_back(0xFF);
    word(out, static_cast<unsigned>(data.size()));
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The data is the first entry's number, the entry count, then three bytes per entry in red, green,
// blue order. A full map is 4 + 256 * 3 = 772 bytes and so takes the word length form. Components
// are cut to 8 bits, as rgba() also does, so out-of-range ramp values still match.
Bytes colour_map(unsigned first, const std::vector<std::array<int, 3>>& rgb) {
  Bytes data;
  word(data, first);
  word(data, static_cast<unsigned>(rgb.size()));
  for (const auto& c : rgb) data.insert(data.end(), {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]), static_cast<std::uint8_t>(c[2])});
  return record(0x0E, data);
}

// A bitmap of the first kind (10-byte head) or the second (20-byte head).
Bytes bitmap_record(bool secondKind, unsigned width, unsigned height, unsigned depth, const Bytes& rows) {
  // Both kinds end their head with the same five words: width, height, depth, 75, 75. The second
  // kind puts five more words in front, three zeros and the size again, which makes 20 bytes. The
  // rows are taken as already coded, and nothing checks them against the size, so the damaged
  // cases can be built here too.
  Bytes data;
  if (secondKind)
    for (unsigned v : {0u, 0u, 0u, width, height}) word(data, v);
  for (unsigned v : {width, height, depth, 75u, 75u}) word(data, v);
  data.insert(data.end(), rows.begin(), rows.end());
  return record(secondKind ? 0x14 : 0x0B, data);
}

// Writes a 16-byte header and a start record of 2 + 6 bytes, so the caller's first record begins
// at offset 24. No end record is added; callers pass kEnd themselves, which lets a case leave it
// out.
std::string wpg(std::initializer_list<Bytes> records) {
  Bytes out{0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 22, 1, 0, 0, 0, 0, 0};
  Bytes start = record(0x0F, {1, 0, 0, 0, 0, 0});
  out.insert(out.end(), start.begin(), start.end());
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return std::string(out.begin(), out.end());
}

const Bytes kEnd = {0x10, 0};

// Gives entries that are easy to tell apart. Components may leave 0 to 255 in long ramps: entry
// 100 is 500, -45, 116, which the byte casts turn into 244, 211, 116.
std::vector<std::array<int, 3>> ramp(int count) {
  std::vector<std::array<int, 3>> out;
  for (int i = 0; i < count; ++i) out.push_back({i * 5, 255 - i * 3, (i * 37) & 0xFF});
  return out;
}

// Builds the expected pixels by looking each index up in the map, with full alpha. Each index must
// be below the map's size, as nothing checks it.
Bytes rgba(const std::vector<std::array<int, 3>>& map, const Bytes& indices) {
  Bytes out;
  for (std::uint8_t i : indices)
    out.insert(out.end(), {static_cast<std::uint8_t>(map[i][0]), static_cast<std::uint8_t>(map[i][1]), static_cast<std::uint8_t>(map[i][2]), 255});
  return out;
}

TEST_F(WpgFormatTest, HandMadeFilesLoadAtTheirBitmapsDepth) {
  const auto map16 = ramp(16), map40 = ramp(40);
  const std::vector<std::array<int, 3>> builtin = {{0, 0, 0}, {0, 0, 170}};
  struct Case {
    const char* name;
    std::string bytes;
    DWORD produced;
    Bytes rgba;  // top row first
    bool magick;  // whether ImageMagick reads the file alike
  };
  // A control byte with the top bit set repeats the next byte, and one without it copies that many
  // bytes. In the first case 02 01 20 copies one row of indices 0, 1, 2, and 82 F3 makes two bytes
  // F3 for the row 15, 3, 15. Three 4-bit pixels fill two bytes, so the last half byte of each row
  // is padding. In the 2-bit case 1B is 00 01 10 11, giving 0, 1, 2, 3, and C0 starts with 11 for
  // the fifth pixel.
  const Case cases[] = {
      {"16-entry map, 4-bit bitmap", wpg({colour_map(0, map16), bitmap_record(true, 3, 2, 4, {0x02, 0x01, 0x20, 0x82, 0xF3}), kEnd}),
       PF_PAL4, rgba(map16, {0, 1, 2, 15, 3, 15}), true},
      {"1 bit without a map: the built-in black and dark blue", wpg({bitmap_record(false, 10, 1, 1, {0x02, 0xA0, 0xFF}), kEnd}),
       PF_PAL8, rgba(builtin, {1, 0, 1, 0, 0, 0, 0, 0, 1, 1}), false},
      // The 40-entry map does not make the 2-bit pixels 8-bit ones.
      {"2-bit bitmap after a 40-entry map", wpg({colour_map(0, map40), bitmap_record(true, 5, 1, 2, {0x02, 0x1B, 0xC0}), kEnd}),
       PF_PAL8, rgba(map40, {0, 1, 2, 3, 3}), true},
      // 0x80 10 gives ten bytes 0xFF; 0x00 3 repeats the last row three times.
      {"white run and repeated rows", wpg({colour_map(0, ramp(256)), bitmap_record(true, 10, 5, 8, {0x80, 10, 0x8A, 7, 0x00, 3}), kEnd}),
       PF_PAL8,
       [] {
         // One row of 255, then the row of 7 that 8A 7 writes and its three repeats, which makes
         // the five rows of the bitmap.
         Bytes indices(10, 255);
         for (int r = 0; r < 4; ++r) indices.insert(indices.end(), 10, 7);
         return rgba(ramp(256), indices);
       }(),
       true},
      {"a map that starts at entry 250", wpg({colour_map(250, ramp(6)), bitmap_record(true, 2, 1, 8, {0x02, 250, 255}), kEnd}),
       PF_PAL8, [] {
         // The file places ramp(6) at entries 250 to 255, so pixels 250 and 255 must show the
         // ramp's own entries 0 and 5.
         Bytes out = rgba(ramp(6), {0, 5});
         return out;
       }(), false},  // ImageMagick refuses this map's indices
      // Rows the data does not reach stay at index 0, white here as the map leaves it out.
      {"rows the data leaves out", wpg({colour_map(1, ramp(2)), bitmap_record(true, 2, 3, 8, {0x82, 1}), kEnd}),
       PF_PAL8, [] {
         // The map starts at entry 1, so index 1 shows the ramp's entry 0. The two rows without
         // data are four pixels of index 0.
         Bytes out = rgba(ramp(2), {0, 0});
         for (int i = 0; i < 4; ++i) out.insert(out.end(), {255, 255, 255, 255});
         return out;
       }(), false},
      // Records the translator does not use are passed over.
      {"an unknown record first", wpg({record(0x55, Bytes(300, 9)), colour_map(0, map16), bitmap_record(false, 1, 1, 8, {0x01, 4}), kEnd}),
       PF_PAL8, rgba(map16, {4}), true},
  };
  const bool haveMagick = norv::test::have_tool("convert");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "hand.wpg", c.bytes);
    EXPECT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    // GetInfo must report 8 bits in every case, even for the 4-bit bitmap that Load4 is then asked
    // to produce as PF_PAL4.
    EXPECT_EQ(format, PF_PAL8);
    EXPECT_EQ(header.biBitCount, 8);
    ComPtr<IPixvertImage2> native;
    ASSERT_EQ(format_->Load4(file.c_str(), c.produced, native.put(), nullptr), S_OK);
    EXPECT_EQ(bitmap(native).pixelFormat, c.produced);
    const Bytes ours = t::picture_rgba(bitmap(native));
    EXPECT_TRUE(t::rgba_agree(ours, c.rgba, header.biWidth, 0));
    // Without the convert tool the comparison with the built-in expected pixels still runs; only
    // this second opinion is dropped.
    if (c.magick && haveMagick) {
      EXPECT_TRUE(t::rgba_agree(ours, t::magick_rgba(file), header.biWidth, 0));
    }
  }
}

// Loads a 4-bit picture whose map has 16 entries and then reads entry 16, so the palette in memory
// must go on past the entries that 4-bit pixels can name.
TEST_F(WpgFormatTest, MapEntriesTheFileLeavesOutAreWhite) {
  const std::string file = t::write_file(folder_, "map.wpg", wpg({colour_map(0, ramp(16)), bitmap_record(true, 1, 1, 4, {0x01, 0x00}), kEnd}));
  ComPtr<IPixvertImage2> image;
  ASSERT_EQ(format_->Load4(file.c_str(), PF_PAL4, image.put(), nullptr), S_OK);
  // The palette follows the header directly, so stepping one header on reaches entry 0. Entry 15
  // of the ramp has red 15 * 5 = 75 and blue 555 & 0xFF = 43.
  const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap(image).header + 1);
  EXPECT_EQ(palette[15].rgbRed, 75);
  EXPECT_EQ(palette[15].rgbBlue, (15 * 37) & 0xFF);
  // The AND of the three components is 255 only when each of them is 255.
  EXPECT_EQ(palette[16].rgbRed & palette[16].rgbGreen & palette[16].rgbBlue, 255);
}

TEST_F(WpgFormatTest, DamagedFilesFailWithNoPicture) {
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT load;
  };
  // Each case breaks one rule. Seven entries from 250 would end at 256. The run 83 writes three
  // bytes into a two-byte row, and the copy 04 has two bytes left to take. One row plus two
  // repeats is three rows in a bitmap of two. The file cut at 50 bytes loses the last 4 of its 54,
  // while its record still states the full 28 bytes of data. A depth of 3 has its own error code.
  const Case cases[] = {
      {"the end record first", wpg({kEnd}), E_FAIL},
      {"a colour map and no bitmap", wpg({colour_map(0, ramp(4)), kEnd}), E_FAIL},
      {"no end record", wpg({colour_map(0, ramp(4))}), E_FAIL},
      {"a map past entry 255", wpg({colour_map(250, ramp(7)), bitmap_record(true, 1, 1, 8, {1, 0}), kEnd}), E_FAIL},
      {"a run past the row", wpg({bitmap_record(true, 2, 2, 8, {0x83, 1}), kEnd}), E_FAIL},
      {"a copy past the data", wpg({bitmap_record(true, 4, 1, 8, {0x04, 1, 2}), kEnd}), E_FAIL},
      {"a repeat before any row", wpg({bitmap_record(true, 2, 2, 8, {0x00, 1}), kEnd}), E_FAIL},
      {"a row past the top", wpg({bitmap_record(true, 1, 1, 8, {0x81, 1, 0x81, 2}), kEnd}), E_FAIL},
      {"repeats past the top", wpg({bitmap_record(true, 1, 2, 8, {0x81, 1, 0x00, 2}), kEnd}), E_FAIL},
      {"a bitmap record cut short", wpg({bitmap_record(true, 4, 4, 8, {0x84, 1, 0x84, 1, 0x84, 1, 0x84, 1})}).substr(0, 50), E_FAIL},
      {"3 bits per pixel", wpg({bitmap_record(true, 1, 1, 3, {0x81, 1}), kEnd}), E_UNEXPECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "bad.wpg", c.bytes);
    ComPtr<IPixvertImage2> image;
    EXPECT_EQ(format_->Load4(file.c_str(), PF_PAL8, image.put(), nullptr), c.load);
    // A failed load must leave the out pointer null as well as return the error.
    EXPECT_FALSE(image);
  }
  // The fourth byte is D where the header built by wpg() has C. S_FALSE counts as success under
  // SUCCEEDED, so callers of Open must compare with S_OK to tell the two answers apart.
  const std::string other = t::write_file(folder_, "other.wpg", std::string("\xFFWPD") + std::string(12, '\0'));
  EXPECT_EQ(format_->Open(other.c_str()), S_FALSE);
}

// Nothing packs tighter than a repeat control, two bytes for 255 copies of a row. A bitmap
// whose data could not fill its stated rows even so is refused, with the sizes, before its
// picture is made; data that can fill them at that packing loads.
TEST_F(WpgFormatTest, BitmapsTheirDataCannotFillAreRefused) {
  // A row of 4096 one-bit pixels is 4096 / 8 = 512 bytes.
  const Bytes firstRow = {0x80, 0xFF, 0x80, 0xFF, 0x82, 0x00};  // 255 + 255 + 2 bytes
  Bytes tightest = firstRow;
  for (int k = 0; k < 9; ++k) tightest.insert(tightest.end(), {0x00, 0xFF});
  tightest.insert(tightest.end(), {0x00, 254});  // 1 + 9 * 255 + 254 = 2550 rows
  // This is one row and 255 repeats in 8 bytes. Even if all 8 bytes were repeat controls they
  // could give 4 * 255 * 512 = 522240 bytes, well below the 2550 * 512 = 1305600 that the head
  // states.
  Bytes tooShort = firstRow;
  tooShort.insert(tooShort.end(), {0x00, 0xFF});
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // null: loads
  } cases[] = {
      {"just enough data", wpg({bitmap_record(true, 4096, 2550, 1, tightest), kEnd}), nullptr},
      {"too little data", wpg({bitmap_record(true, 4096, 2550, 1, tooShort), kEnd}),
       "8 bytes of data cannot hold a picture of 1305600 bytes"},
      {"no data at all", wpg({bitmap_record(false, 16384, 33023, 1, {}), kEnd}),
       "0 bytes of data cannot hold a picture of 67631104 bytes"},
  };
  // A translator made here, so that its refusals are this thread's of this program.
  HRESULT made = S_OK;
  ComPtr<IPixvertFormat4> format;
  ComUtilsObject* object = WpgFormat::CreateObject(nullptr, &made);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IPixvertFormat4, format.put_void()), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "sized.wpg", c.bytes);
    ComPtr<IPixvertImage2> image;
    // Clearing first makes sure that the text read after the load comes from this case and not
    // from an earlier one.
    clear_refusal();
    EXPECT_EQ(format->Load4(file.c_str(), PF_PAL8, image.put(), nullptr), c.reason == nullptr ? S_OK : E_FAIL);
    EXPECT_EQ(static_cast<bool>(image), c.reason == nullptr);
    if (c.reason != nullptr) {
      EXPECT_NE(std::string(last_refusal()).find(c.reason), std::string::npos) << last_refusal();
    }
  }
}

TEST_F(WpgFormatTest, EqualRowsAreSavedAsRepeats) {
  ComPtr<IPixvertImage2> image;
  ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()), S_OK);
  ASSERT_EQ(image->Create(4, 600, PF_PAL8), S_OK);
  for (LONG y = 0; y < 600; ++y) {
    // Rows are 4 bytes apart because a width of 4 already meets the DIB row alignment. All rows
    // are equal, so it does not matter which end of the picture row 0 is.
    BYTE* row = static_cast<BYTE*>(bitmap(image).bits) + static_cast<std::size_t>(y) * 4;
    row[0] = 1, row[1] = 2, row[2] = 2, row[3] = 2;
  }
  const std::string file = path("equal.wpg");
  ASSERT_EQ(save_picture(file, image.get(), 0), S_OK);
  const std::string bytes = t::read_bytes(file);
  // Header, start record (8 bytes), colour map of 256 entries in the 16-bit length form.
  const std::size_t map = 16 + 8;
  // The length word 04 03 is 0x0304 = 772, the two words and 256 entries of the map.
  EXPECT_EQ(Bytes(bytes.begin() + map, bytes.begin() + map + 4), (Bytes{0x0E, 0xFF, 0x04, 0x03}));
  const std::size_t bitmapAt = map + 4 + 772;
  // The bitmap's length in the 32-bit form: 20 + 4 coded bytes + 6 of repeats.
  EXPECT_EQ(Bytes(bytes.begin() + bitmapAt, bytes.begin() + bitmapAt + 6), (Bytes{0x14, 0xFF, 0x00, 0x80, 30, 0}));
  const std::size_t rows = bitmapAt + 6 + 20;
  // 01 1 copies the single 1 and 83 2 writes the three 2s. The 599 remaining rows are repeats of
  // 255, 255 and 0x59 = 89, since one control can state at most 255. The end record 10 00 must
  // close the file with nothing after it.
  EXPECT_EQ(Bytes(bytes.begin() + rows, bytes.end()), (Bytes{0x01, 1, 0x83, 2, 0, 0xFF, 0, 0xFF, 0, 0x59, 0x10, 0}));
}

TEST_F(WpgFormatTest, SavesLoadBackAndInImageMagick) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  ComPtr<IPixvertImage> pattern = t::alpha_pattern_picture(t::kPatternWidth, t::kPatternHeight);
  for (LONG depth : {LONG{4}, LONG{8}}) {
    SCOPED_TRACE(depth);
    const std::string file = path("saved.wpg");
    ASSERT_EQ(save_picture(file, pattern.get(), depth), S_OK);
    ComPtr<IPixvertImage2> back;
    ASSERT_EQ(format_->Load4(file.c_str(), depth == 4 ? PF_PAL4 : PF_PAL8, back.put(), nullptr), S_OK);
    ComPtr<IPixvertImage> reduced;
    // The expected picture is the same pattern reduced by ConvertSimple, so the saver must arrive
    // at the same colours as that conversion, for both depths.
    ASSERT_EQ(pattern->ConvertSimple(depth == 4 ? PF_PAL4 : PF_PAL8, reduced.put(), nullptr), S_OK);
    const Bytes ours = t::picture_rgba(bitmap(back));
    EXPECT_TRUE(t::rgba_agree(ours, t::picture_rgba(bitmap(reduced)), t::kPatternWidth, 0));
    EXPECT_TRUE(t::rgba_agree(ours, t::magick_rgba(file), t::kPatternWidth, 0));
  }
}

}  // namespace
