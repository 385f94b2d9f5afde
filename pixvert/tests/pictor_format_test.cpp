// The Pictor paint translator against hand-made files of every palette kind and depth, its saves
// against the file bytes they must hold and against ffmpeg's decoder, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/formats/pictor/pictor_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;
using Bytes = std::vector<std::uint8_t>;

// Loads are tested with files that pic assembles and whose colours can be worked out by hand;
// saves are tested by reading the written bytes at fixed offsets, by loading them back and by
// giving them to ffmpeg. Files hold the bottom row first, while the expected RGBA starts with the
// top row. as_format brings the shared pattern to the depth a save test needs.
class PictorFormatTest : public t::TranslatorFixture {
 protected:
  PictorFormatTest() : TranslatorFixture(CLSID_PictorFormat, "pic") {}

  // `image` converted to `format`.
  static ComPtr<IPixvertImage> as_format(IPixvertImage* image, DWORD format) {
    ComPtr<IPixvertImage> converted;
    // ASSERT can only stand in functions that return void, so EXPECT records the failure here and
    // the caller gets whatever the pointer holds.
    EXPECT_EQ(image->ConvertSimple(format, converted.put(), nullptr), S_OK);
    return converted;
  }
};

// The low byte goes first, so 0x1234 is written as 34 12. Bits above the sixteenth are lost.
void word(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

// A file written byte by byte from the format's layout: header, palette, block count, data.
std::string pic(unsigned width, unsigned height, std::uint8_t planeByte, std::uint8_t marker, unsigned paletteType,
                const Bytes& palette, unsigned blocks, const Bytes& data) {
  // The fixed part takes 17 bytes: five words, the plane byte at 10, the marker at 11, the mode
  // letter at 12, the palette type at 13 and the palette size at 15. The palette starts at 17. The
  // save tests read saved files at these same offsets.
  std::string out;
  word(out, 0x1234);
  word(out, width);
  word(out, height);
  word(out, 0);
  word(out, 0);
  out.push_back(static_cast<char>(planeByte));
  out.push_back(static_cast<char>(marker));
  out.push_back('L');
  word(out, paletteType);
  // The size is taken from the palette passed in, so a test gets a type and size that disagree by
  // passing a palette of the wrong length.
  word(out, static_cast<unsigned>(palette.size()));
  out.append(palette.begin(), palette.end());
  // A count of 0 means that plain rows follow; otherwise the data start with the head of the first
  // block.
  word(out, blocks);
  out.append(data.begin(), data.end());
  return out;
}

// RGBA of palette entries, as loads give them.
Bytes colours(std::initializer_list<std::array<int, 3>> rgb) {
  Bytes out;
  for (const auto& c : rgb) out.insert(out.end(), {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                                    static_cast<std::uint8_t>(c[2]), 255});
  return out;
}

// Pixels are taken from the top bits of a byte down: 0x14 is 00 01 01 00, so indices 0, 1, 1, 0.
// The EGA byte 0x24 has bits 5 and 2 set, which makes red 64 + 128 = 192. A 6-bit sample is
// multiplied by 4, so 63 loads as 252.
TEST_F(PictorFormatTest, HandMadeFilesOfEveryDepthAndPaletteLoad) {
  struct Case {
    const char* name;
    std::string bytes;
    DWORD reported;  // by GetInfo
    WORD bitCount;
    Bytes rgba;  // top row first
  };
  // In the packed case the first block has size 8, 4 pixels and marker 0xEE; its 0xEE, 4, 15 is
  // four pixels of colour 15. In the second block the count byte is 0, so a 16-bit count of 2
  // follows, then colour 9. The six pixels fill the 3 x 2 picture from the bottom: three white
  // below, then one white and two blue above.
  const Case cases[] = {
      // Built-in colours: 0 black, 1 dark blue. Ten pixels take two bytes; the spare bits go.
      {"1 bit, built-in palette", pic(10, 1, 0x01, 0xFF, 0, {}, 0, {0xA0, 0xFF}), PF_PAL8, 1,
       colours({{0, 0, 170}, {0, 0, 0}, {0, 0, 170}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                {0, 0, 170}, {0, 0, 170}})},
      // EGA bytes: bit 2 red 128, bit 5 red 64; bit 1 green 128; bit 0 blue 128, bit 3 blue 64.
      {"2 bits, two EGA colours", pic(4, 1, 0x02, 0x31, 1, {0x24, 0x09}, 0, {0x14}), PF_PAL4, 4,
       colours({{192, 0, 0}, {0, 0, 192}, {0, 0, 192}, {192, 0, 0}})},
      {"4 bits, sixteen EGA colours", pic(3, 1, 0x04, 0x32, 2, {0, 2, 4, 6, 1, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 63}, 0, {0x1F, 0x20}),
       PF_PAL4, 4, colours({{0, 128, 0}, {192, 192, 192}, {128, 0, 0}})},
      {"8 bits, 6-bit triples", pic(2, 1, 0x08, 0xFF, 4, {63, 0, 0, 0, 32, 1}, 0, {1, 0}), PF_PAL8, 8,
       colours({{0, 128, 4}, {252, 0, 0}})},
      {"16 bits", pic(2, 1, 0x10, 0x31, 0, {}, 0, {0x00, 0x7C, 0x1F, 0x00}), PF_RGB555, 16,
       colours({{248, 0, 0}, {0, 0, 248}})},
      {"24 bits, bottom row first", pic(1, 2, 0x18, 0x33, 0, {}, 0, {1, 2, 3, 4, 5, 6}), PF_RGB24, 24,
       colours({{6, 5, 4}, {3, 2, 1}})},
      // Two blocks: the first ends inside the top row; runs by count byte and by 16-bit count.
      {"packed rows across blocks",
       pic(3, 2, 0x08, 0xFF, 0, {}, 2, {8, 0, 4, 0, 0xEE, 0xEE, 4, 15, 10, 0, 2, 0, 0xEE, 0xEE, 0, 2, 0, 9}), PF_PAL8, 8,
       colours({{255, 255, 255}, {85, 85, 255}, {85, 85, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "hand.pic", c.bytes);
    EXPECT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.reported);
    EXPECT_EQ(header.biBitCount, c.bitCount);
    // Loading at 24 bits whatever depth was reported brings the cases to one form, and checks the
    // palettes through the colours they give.
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, PF_RGB24), c.rgba, header.biWidth, 0));
  }
}

// The file names 16 colours, but a PF_PAL8 picture has a table of 256, so the other 240 entries
// need a defined value.
TEST_F(PictorFormatTest, PaletteEntriesTheFileLeavesOutAreWhite) {
  // The last entry, 63, has all six bits set, which gives 128 + 64 = 192 in each channel.
  const Bytes ega = {0, 2, 4, 6, 1, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 63};
  const std::string file = t::write_file(folder_, "ega.pic", pic(2, 1, 0x04, 0x32, 2, ega, 0, {0x01}));
  ComPtr<IPixvertImage> image = load(file, PF_PAL8);
  ASSERT_TRUE(image);
  // The colour table follows the header directly in memory, hence header + 1.
  const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap(image).header + 1);
  EXPECT_EQ(palette[15].rgbRed, 192);
  EXPECT_EQ(palette[15].rgbBlue, 192);
  // The bitwise and of the three channels is 255 only when each of them is 255.
  for (int k = 16; k < 256; ++k) EXPECT_EQ(palette[k].rgbRed & palette[k].rgbGreen & palette[k].rgbBlue, 255) << k;
}

TEST_F(PictorFormatTest, ProbeTakesOnlyTheHeadersTheFormatAllows) {
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT probe;
  };
  // Bytes(8) in round brackets is eight zero bytes, where braces would make a single byte of value
  // 8. Type 2 wants 16 entries and type 4 whole triples, so 8 and 4 bytes are refused. Type 5
  // comes with a whole triple, so its length is not what a triple palette would be refused for.
  // The cut file has 16 of the 17 bytes of the fixed part.
  const Case cases[] = {
      {"marker 0x32", pic(1, 1, 0x08, 0x32, 0, {}, 0, {0}), S_OK},
      {"marker 0x00", pic(1, 1, 0x08, 0x00, 0, {}, 0, {0}), S_FALSE},
      {"three planes of 8 bits", pic(1, 1, 0x28, 0x33, 0, {}, 0, {0, 0, 0}), S_FALSE},
      {"two planes of 1 bit", pic(1, 1, 0x11, 0xFF, 0, {}, 0, {0}), S_FALSE},
      {"type 2 with 8 entries", pic(1, 1, 0x04, 0xFF, 2, Bytes(8), 0, {0}), S_FALSE},
      {"type 4 with 4 bytes", pic(1, 1, 0x08, 0xFF, 4, Bytes(4), 0, {0}), S_FALSE},
      {"type 5", pic(1, 1, 0x08, 0xFF, 5, Bytes(3), 0, {0}), S_FALSE},
      {"header cut short", pic(1, 1, 0x08, 0xFF, 0, {}, 0, {}).substr(0, 16), S_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "probe.pic", c.bytes);
    EXPECT_EQ(format_->Open(file.c_str()), c.probe);
  }
}

TEST_F(PictorFormatTest, DamagedPixelDataFailsWithNoPicture) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // A block's size includes its own head of 5 bytes: two for the size, two for the unpacked length
  // and one for the marker. Size 8 therefore leaves 3 literals where 4 pixels are announced, size
  // 3 cannot even hold the head, and size 9 ends on a marker with no count after it. The plain
  // rows have 5 of their 8 bytes, and the cut palette has 30 - 17 = 13 of its 30.
  const Case cases[] = {
      {"a block one byte short of its size", pic(4, 1, 0x08, 0xFF, 0, {}, 1, {8, 0, 4, 0, 0xEE, 1, 2, 3})},
      {"a run past the block's size", pic(4, 1, 0x08, 0xFF, 0, {}, 1, {8, 0, 4, 0, 0xEE, 0xEE, 5, 1})},
      {"a block smaller than its head", pic(4, 1, 0x08, 0xFF, 0, {}, 1, {3, 0, 4, 0, 0xEE, 1, 2, 3, 4})},
      {"a marker at the end of the block", pic(4, 1, 0x08, 0xFF, 0, {}, 1, {9, 0, 4, 0, 0xEE, 1, 2, 3, 0xEE})},
      {"blocks that end below the top row", pic(2, 2, 0x08, 0xFF, 0, {}, 1, {7, 0, 2, 0, 0xEE, 1, 2})},
      {"fewer blocks than counted", pic(2, 1, 0x08, 0xFF, 0, {}, 2, {6, 0, 1, 0, 0xEE, 1})},
      {"plain rows cut short", pic(4, 2, 0x08, 0xFF, 0, {}, 0, {1, 2, 3, 4, 5})},
      {"a palette cut short", pic(1, 1, 0x08, 0xFF, 4, Bytes(30), 0, {}).substr(0, 30)},
      {"a width of 0", pic(0, 1, 0x08, 0xFF, 0, {}, 0, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "bad.pic", c.bytes);
    ComPtr<IPixvertImage2> image;
    // Any failure code is accepted; what matters is that no picture comes with it.
    EXPECT_TRUE(FAILED(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr)));
    EXPECT_FALSE(image);
  }
}

TEST_F(PictorFormatTest, SavesHoldTheHeaderPaletteAndBlocksOfTheirDepth) {
  ComPtr<IPixvertImage> pattern = t::alpha_pattern_picture(t::kPatternWidth, t::kPatternHeight);
  struct Case {
    const char* name;
    ComPtr<IPixvertImage> picture;
    LONG depth;
    std::uint8_t planeByte, marker;
    unsigned paletteType;
  };
  // Depth 0 leaves the choice to the picture: 4 bits go up to 8, 32 go down to 24 and 16 stay. A
  // request of 0x20 overrides that, so the 256-colour picture is written at 24 bits without a
  // palette.
  const Case cases[] = {
      {"16 colours become 256", as_format(pattern.get(), PF_PAL4), 0, 8, 0xFF, 4},
      {"5-5-5 stays 16 bits", as_format(pattern.get(), PF_RGB555), 0, 16, 0x31, 0},
      {"256 colours asked as 24 bits", as_format(pattern.get(), PF_PAL8), 0x20, 24, 0x33, 0},
      {"32 bits become 24", pattern, 0, 24, 0x33, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("saved.pic");
    ASSERT_EQ(save_picture(file, c.picture.get(), c.depth), S_OK);
    const std::string bytes = t::read_bytes(file);
    // Bytes 10 to 16 are read below, so a file without the whole fixed part has to stop the test
    // here.
    ASSERT_GT(bytes.size(), 17u);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[10]), c.planeByte);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[11]), c.marker);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[13]), c.paletteType);
    // 768 is 256 entries of three bytes; the other depths store no palette.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[15]) | static_cast<std::uint8_t>(bytes[16]) << 8, c.paletteType == 4 ? 768 : 0);
    // One block a row by default.
    const std::size_t data = 17 + (c.paletteType == 4 ? 768 : 0);
    // This reads only the low byte of the block count, which is enough while the pattern has fewer
    // than 256 rows.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[data]), t::kPatternHeight);
    // What was saved loads back as the picture at the saved depth.
    ComPtr<IPixvertImage> expected = c.planeByte == 24 ? as_format(c.picture.get(), PF_RGB24) : c.picture;
    // Cutting a sample to 6 bits and multiplying it by 4 loses at most 3: 255 becomes 63 and then
    // 252.
    const int tolerance = c.planeByte == 8 ? 3 : 0;  // 6-bit palette entries
    // Both sides are taken at 24 bits, so the alpha of the 32-bit picture, which a 24-bit file
    // cannot hold, plays no part.
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, PF_RGB24), t::picture_rgba(bitmap(as_format(expected.get(), PF_RGB24))),
                              t::kPatternWidth, tolerance));
  }
}

// A run is the marker, a count byte and the value; a count byte of 0 says that a 16-bit count
// follows. So 1000, which is 0x03E8, is coded 1, 0, E8, 03, 0, and with the 5-byte head the block
// has 10 bytes. Three equal bytes stay literal, since a run would take three bytes as well, and
// that block has 8.
TEST_F(PictorFormatTest, RunsAreCodedWithTheRarestByteAsMarker) {
  struct Case {
    const char* name;
    unsigned width, height;
    Bytes block;  // the first block as saved
    std::uint8_t mode;
  };
  // A one-colour picture of 256 colours: every index 0, so 1 is the rarest value. The colour
  // table's entry 0 is the only one used.
  const Case cases[] = {
      {"a row of 1000 equal bytes", 1000, 1, {10, 0, 0xE8, 0x03, 1, 1, 0, 0xE8, 0x03, 0}, 'X'},
      {"a row of 3 equal bytes", 3, 1, {8, 0, 3, 0, 1, 0, 0, 0}, 'L'},
      {"a 700 x 500 picture", 700, 500, {10, 0, 0xBC, 0x02, 1, 1, 0, 0xBC, 0x02, 0}, 'T'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IPixvertImage2> image;
    ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()), S_OK);
    ASSERT_EQ(image->Create(static_cast<LONG>(c.width), static_cast<LONG>(c.height), PF_PAL8), S_OK);
    const std::string file = path("runs.pic");
    ASSERT_EQ(save_picture(file, image.get(), 0), S_OK);
    const std::string bytes = t::read_bytes(file);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[12]), c.mode);
    // The first block starts behind the fixed part, the 768 palette bytes and the two-byte block
    // count, at 787.
    const std::size_t data = 17 + 768 + 2;
    // The length is asserted first because the range copied below would otherwise run past the end
    // of a short file.
    ASSERT_GE(bytes.size(), data + c.block.size());
    EXPECT_EQ(Bytes(bytes.begin() + data, bytes.begin() + static_cast<std::ptrdiff_t>(data + c.block.size())), c.block);
  }
  // A row holding every value 0 to 254 once: 0 is the marker, and is coded as a run of one.
  ComPtr<IPixvertImage2> image;
  ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()), S_OK);
  ASSERT_EQ(image->Create(255, 1, PF_PAL8), S_OK);
  // With a single row, its pixels start at the first byte of the bits, so row order and padding do
  // not matter.
  for (int x = 0; x < 255; ++x) static_cast<BYTE*>(bitmap(image).bits)[x] = static_cast<BYTE>(x);
  const std::string file = path("marker.pic");
  ASSERT_EQ(save_picture(file, image.get(), 0), S_OK);
  const std::string bytes = t::read_bytes(file);
  const Bytes block(bytes.begin() + 17 + 768 + 2, bytes.begin() + 17 + 768 + 2 + 11);
  // The size bytes 6, 1 are 262: a head of 5, three bytes for the run that stands for the single
  // 0, and 254 literals. The marker's value cannot stand as a literal, because a reader would take
  // it for the start of a run.
  EXPECT_EQ(block, (Bytes{6, 1, 255, 0, 0, 0, 1, 0, 1, 2, 3}));
  // The sum covers the whole file, so nothing may follow the one block.
  EXPECT_EQ(bytes.size(), 17u + 768 + 2 + 262);
}

TEST_F(PictorFormatTest, EightBitSavesDecodeAlikeInFfmpeg) {
  if (!norv::test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed";
  ComPtr<IPixvertImage> pattern = as_format(t::alpha_pattern_picture(t::kPatternWidth, t::kPatternHeight).get(), PF_PAL8);
  // The pattern is saved as plain rows with 0 and as packed blocks with 1, so ffmpeg gets to
  // decode both codings.
  for (WORD compression : {WORD{0}, WORD{1}}) {
    SCOPED_TRACE(compression);
    const std::string file = path(compression ? "packed.pic" : "plain.pic");
    ASSERT_EQ(save_picture(file, pattern.get(), 0x08, compression), S_OK);
    std::string raw;
    // The decoder is named outright, so ffmpeg does not have to choose one from the file. It
    // writes bare RGBA rows to standard output, the same layout rgba_of returns.
    ASSERT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-f", "image2", "-c:v", "pictor", "-i", file, "-f",
                                    "rawvideo", "-pix_fmt", "rgba", "-"},
                                   &raw),
              0);
    const Bytes theirs(raw.begin(), raw.end());
    const Bytes ours = rgba_of(file, PF_RGB24);
    // ffmpeg may widen the 6-bit entries by copying their top bits down, where the file's own
    // rule multiplies by four.
    EXPECT_TRUE(t::rgba_agree(ours, theirs, t::kPatternWidth, 3));
    // Comparing with the picture before the save catches a colour error that both decoders would
    // show alike.
    EXPECT_TRUE(t::rgba_agree(ours, t::picture_rgba(bitmap(pattern)), t::kPatternWidth, 3));
  }
}

}  // namespace
