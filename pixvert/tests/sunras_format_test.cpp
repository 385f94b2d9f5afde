// The Sun raster translator against files made by netpbm and ImageMagick, its saves against
// what netpbm, ImageMagick and PIL decode, and hand-made files for the corners no tool writes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/sunras/sunras_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/stopping_progress.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

// Ties the shared fixture to the Sun raster class and the "ras" extension. The tests reach the
// translator through format_ and keep their files in folder_.
class SunRasterFormatTest : public t::TranslatorFixture {
 protected:
  SunRasterFormatTest() : TranslatorFixture(CLSID_SunRasterFormat, "ras") {}
};

bool have_tools() {
  return norv::test::have_tool("convert") && norv::test::have_tool("pnmtorast") && norv::test::have_tool("rasttopnm");
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave only the helper, and the test would run on without its tools.
#define REQUIRE_TOOLS() \
  if (!have_tools()) GTEST_SKIP() << "ImageMagick and netpbm are needed"

// A hand-made file: the header, then the map and pixel data.
std::string sun_file(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t type,
                     std::uint32_t mapLength, const std::vector<std::uint8_t>& rest) {
  // The length field after the depth stays 0, so the translator has to work out the data size
  // itself. The map type follows from mapLength, which is not checked against `rest`; the damaged
  // files use that to declare 768 map bytes and supply three.
  const SunRasterHeader header{kSunRasterMagic, width, height, depth, 0, type, mapLength == 0 ? 0u : 1u, mapLength};
  const auto bytes = sun_header_bytes(header);
  std::string file(bytes.begin(), bytes.end());
  file.append(rest.begin(), rest.end());
  return file;
}

TEST_F(SunRasterFormatTest, LoadsWhatNetpbmAndImageMagickWriteAsTheyDecodeIt) {
  REQUIRE_TOOLS();
  // Enough colours that netpbm writes full colour; an odd width pads every row.
  make("many.ppm", {"convert", "hald:3", "-crop", "27x13+0+0", "+repage"}, false);
  make("grey.pgm", {"convert", "@source.ppm", "-colorspace", "Gray"}, false);
  // Alpha grows along the diagonal, from 0 in the top left corner to opaque where column plus row
  // reaches 20, so a lost or misplaced alpha byte shows up in the comparison.
  make("alpha.png", {"convert", "@source.ppm", "-alpha", "set", "-channel", "A", "-fx", "(i+j)/20"}, false);
  struct Case {
    const char* name;
    std::vector<std::string> make;
    bool toStdout;
    DWORD format;
    // Set for the netpbm -rle files alone; it turns off the comparison with ImageMagick and leaves
    // the one with rasttopnm.
    bool byteEncodedByNetpbm = false;
  };
  const Case cases[] = {
      {"netpbm8.ras", {"pnmtorast", "-standard", "@source.ppm"}, true, PF_PAL8},
      {"netpbm8rle.ras", {"pnmtorast", "-rle", "@source.ppm"}, true, PF_PAL8, true},
      {"netpbm24.ras", {"pnmtorast", "-standard", "@many.ppm"}, true, PF_RGB24},
      {"netpbm24rle.ras", {"pnmtorast", "-rle", "@many.ppm"}, true, PF_RGB24, true},
      {"netpbm_grey.ras", {"pnmtorast", "-rle", "@grey.pgm"}, true, PF_PAL8, true},
      {"netpbm_bilevel.ras", {"pnmtorast", "-standard", "@source.pbm"}, true, PF_PAL8},
      {"netpbm_bilevelrle.ras", {"pnmtorast", "-rle", "@source.pbm"}, true, PF_PAL8, true},
      {"magick24.ras", {"convert", "@many.ppm"}, false, PF_RGB24},
      {"magick8.ras", {"convert", "@source.ppm", "-type", "Palette"}, false, PF_PAL8},
      {"magick_bilevel.ras", {"convert", "@source.pbm"}, false, PF_RGB24},
      {"magick32.ras", {"convert", "@alpha.png"}, false, PF_RGBA32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = make(c.name, c.make, c.toStdout);
    // Open serves as the probe here: S_OK means the header is one the translator takes.
    EXPECT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    // Loaded in the format GetInfo has just reported and not in c.format, so that the two calls
    // are tested together.
    ComPtr<IPixvertImage> image = load(file, format);
    ASSERT_TRUE(image);
    const std::vector<std::uint8_t> ours = t::picture_rgba(bitmap(image));
    // ImageMagick loses the last bytes of netpbm's byte-encoded files; netpbm itself does not.
    if (!c.byteEncodedByNetpbm) {
      EXPECT_TRUE(t::rgba_agree(ours, t::magick_rgba(file), header.biWidth, 0));
    }
    // netpbm has no alpha: the colours alone.
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, PF_RGB24), netpbm_rgba("rasttopnm", file), header.biWidth, 0));
    // PF_PAL8 and PF_RGBA32 are required exactly, while a case listed as PF_RGB24 also passes when
    // GetInfo reports another format. Its pixels have been compared above either way.
    if (c.format != PF_RGB24 || format == PF_RGB24) {
      EXPECT_EQ(format, c.format);
    }
  }
}

TEST_F(SunRasterFormatTest, SavesDecodeAlikeInNetpbmImageMagickAndPil) {
  REQUIRE_TOOLS();
  const std::string source = make("source.ras", {"pnmtorast", "@source.ppm"}, true);
  // Asking for PF_RGB24 turns the palette file into a full-colour picture, so the 8-bit saves
  // below have to build a palette of their own. The colours fit in one, as netpbm writes the same
  // source with a map.
  ComPtr<IPixvertImage> colour = load(source, PF_RGB24);
  ASSERT_TRUE(colour);
  ComPtr<IPixvertImage> alpha = t::alpha_pattern_picture(t::kPatternWidth, t::kPatternHeight);
  struct Case {
    const char* name;
    // Points at one of the two pictures above; comparing this address with &alpha later tells
    // whether the case carries alpha.
    const ComPtr<IPixvertImage>* picture;
    LONG depth;
    WORD compression;
  };
  // Depth 0x08 asks for 8 bits, 0x20 for 24 and 0x40 for 32. Depth 0 leaves the choice to the
  // picture, so the alpha pattern must come out as 32 bits without being told.
  const Case cases[] = {
      {"ours8.ras", &colour, 0x08, 0},  {"ours8rle.ras", &colour, 0x08, 1},
      {"ours24.ras", &colour, 0x20, 0}, {"ours24rle.ras", &colour, 0x20, 1},
      {"ours32.ras", &alpha, 0, 0},     {"ours32rle.ras", &alpha, 0x40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    ASSERT_EQ(save_picture(file, c.picture->get(), c.depth, c.compression), S_OK);
    const std::vector<std::uint8_t> original = t::picture_rgba(bitmap(*c.picture));
    const bool withAlpha = c.picture == &alpha;
    const std::vector<std::uint8_t> back = rgba_of(file, withAlpha ? PF_RGBA32 : PF_RGB24);
    // Our own loader reads the save back first, against the picture in memory. The later
    // comparisons with other decoders use what was read back, so they rest on this one. Both
    // pictures are taken to be kPatternWidth wide.
    EXPECT_TRUE(t::rgba_agree(back, original, t::kPatternWidth, 0));
    // ImageMagick reads byte-encoded full colour as red first and drops the last bytes of
    // byte-encoded data; netpbm reads them as written.
    if (c.compression == 0) {
      EXPECT_TRUE(t::rgba_agree(back, t::magick_rgba(file), t::kPatternWidth, 0));
    }
    const std::vector<std::uint8_t> colours = rgba_of(file, PF_RGB24);
    EXPECT_TRUE(t::rgba_agree(colours, netpbm_rgba("rasttopnm", file), t::kPatternWidth, 0));
    // PIL reads a 32-bit file's pad byte last, and byte-encoded rows without their padding.
    if (!withAlpha && c.compression == 0) {
      EXPECT_TRUE(t::rgba_agree(colours, pil_rgba(file), t::kPatternWidth, 0));
    }
  }
}

TEST_F(SunRasterFormatTest, SavedRowsAreCodedRunByRun) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> coded;
  };
  // A run is 0x80, the number of copies less one, then the value: 100 sevens give 0x63, which is
  // 99. A single 0x80 in the data becomes 0x80 0x00, or it would be taken for the start of a run.
  // The encoder stops at 255 copies (0xFE), so 300 splits into 255 and 45, and 256 into 255 and
  // one plain byte.
  const Case cases[] = {
      {"a hundred equal bytes", std::vector<std::uint8_t>(100, 7), {0x80, 0x63, 7}},
      {"a lone marker byte", {1, 0x80, 2, 3}, {1, 0x80, 0, 2, 3}},
      {"three hundred equal bytes", std::vector<std::uint8_t>(300, 5), {0x80, 0xFE, 5, 0x80, 44, 5}},
      {"a run of 256 and one more", std::vector<std::uint8_t>(256, 9), {0x80, 0xFE, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> coded;
    sun_encode_row(c.row, coded);
    EXPECT_EQ(coded, c.coded);
    // Sized beforehand, because the decoder fills the span it is given and takes its length as the
    // number of bytes wanted.
    std::vector<std::uint8_t> decoded(c.row.size());
    SunRunDecoder decoder(coded);
    EXPECT_TRUE(decoder.decode(decoded));
    EXPECT_EQ(decoded, c.row);
  }
}

TEST_F(SunRasterFormatTest, HandMadeFilesLoadAsTheirHeadersSay) {
  struct Case {
    const char* name;
    std::string bytes;
    DWORD format;
    std::vector<std::uint8_t> rgba;  // top row first
  };
  // Rows are padded to 16 bits. A map holds all reds, then all greens, then all blues: of 10 20 30
  // 40 50 60, entry 0 is 10, 30, 50. Pixels are stored blue first except in type 3, and a 32-bit
  // pixel has its extra byte in front. In the last case 0x80 0x04 50 gives five bytes: four fill
  // row one with its padding, the fifth starts row two, and 0x80 0x00 is a plain 0x80.
  const Case cases[] = {
      // 17 pixels of 1 bit take two words; without a map 0 is white and 1 black.
      {"bilevel without a map", sun_file(17, 1, 1, 1, 0, {0x80, 0x00, 0x80, 0x00}), PF_PAL8,
       [] {
         std::vector<std::uint8_t> v;
         for (int x = 0; x < 17; ++x) {
           // The top bit of the first byte is pixel 0 and the top bit of the third byte is pixel
           // 16; both are set, so those two are black.
           const std::uint8_t c = x == 0 || x == 16 ? 0 : 255;
           v.insert(v.end(), {c, c, c, 255});
         }
         return v;
       }()},
      {"bilevel with a two-entry map", sun_file(2, 1, 1, 1, 6, {10, 20, 30, 40, 50, 60, 0x40, 0}), PF_PAL8,
       {10, 30, 50, 255, 20, 40, 60, 255}},
      {"8 bits without a map is grey", sun_file(2, 1, 8, 1, 0, {7, 200}), PF_PAL8, {7, 7, 7, 255, 200, 200, 200, 255}},
      {"red-green-blue order", sun_file(1, 1, 24, 3, 0, {1, 2, 3, 0}), PF_RGB24, {1, 2, 3, 255}},
      {"type 0 reads as standard", sun_file(1, 1, 24, 0, 0, {1, 2, 3, 0}), PF_RGB24, {3, 2, 1, 255}},
      {"type 5 reads as standard", sun_file(1, 1, 24, 5, 0, {1, 2, 3, 0}), PF_RGB24, {3, 2, 1, 255}},
      {"the pad byte is alpha", sun_file(1, 1, 32, 1, 0, {9, 1, 2, 3}), PF_RGBA32, {3, 2, 1, 9}},
      {"a run crosses the row end", sun_file(3, 2, 8, 2, 0, {0x80, 0x04, 50, 0x80, 0x00, 7, 8}), PF_PAL8,
       {50, 50, 50, 255, 50, 50, 50, 255, 50, 50, 50, 255, 50, 50, 50, 255, 0x80, 0x80, 0x80, 255, 7, 7, 7, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "hand.ras", c.bytes);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, format), c.rgba, header.biWidth, 0));
  }
  // A run of 256 copies (0x80 0xFF v).
  const std::string file = t::write_file(folder_, "long.ras", sun_file(256, 1, 8, 2, 0, {0x80, 0xFF, 3}));
  const std::vector<std::uint8_t> rgba = rgba_of(file, PF_PAL8);
  ASSERT_EQ(rgba.size(), 256u * 4);
  // Checks the last pixel of the run. A count of 0xFF means 256 copies, which would wrap to 0 if
  // 255 + 1 were kept in eight bits. Our encoder never writes this count, so the round trips do
  // not cover it.
  EXPECT_EQ(rgba[255 * 4], 3);
}

TEST_F(SunRasterFormatTest, ProbeAndDamagedFiles) {
  struct Case {
    const char* name;
    // The short header needs its explicit length of 5, since a string built from the literal alone
    // would end before the zero byte.
    std::string bytes;
    HRESULT probe, load;
  };
  const std::vector<std::uint8_t> map768(768, 1);
  // The probe judges the header alone: a contradictory one gives S_FALSE, while sound headers with
  // missing data give S_OK and fail only in the load. The huge picture needs 180000 bytes a row,
  // 10.8 billion in all, which overflows 32 bits, yet its codes yield just 256 bytes.
  const Case cases[] = {
      {"bilevel with a 256-entry map", sun_file(2, 1, 1, 1, 768, map768), S_FALSE, E_FAIL},
      {"24 bits with a map", sun_file(1, 1, 24, 1, 6, {1, 2, 3, 4, 5, 6, 1, 2, 3, 0}), S_FALSE, E_FAIL},
      {"map not in thirds", sun_file(1, 1, 8, 1, 7, {1, 2, 3, 4, 5, 6, 7, 0, 0}), S_FALSE, E_FAIL},
      {"depth 16", sun_file(1, 1, 16, 1, 0, {0, 0}), S_FALSE, E_FAIL},
      {"type 6", sun_file(1, 1, 8, 6, 0, {0, 0}), S_FALSE, E_FAIL},
      {"short header", std::string("\x59\xA6\x6A\x95\x00", 5), S_FALSE, E_FAIL},
      {"map cut short", sun_file(1, 1, 8, 1, 768, {1, 2, 3}), S_OK, E_FAIL},
      {"rows cut short", sun_file(4, 4, 8, 1, 0, {1, 2, 3, 4, 5, 6}), S_OK, E_FAIL},
      {"codes end before the rows", sun_file(4, 4, 8, 2, 0, {0x80, 0x05, 1}), S_OK, E_FAIL},
      {"a marker at the very end", sun_file(2, 1, 8, 2, 0, {1, 0x80}), S_OK, E_FAIL},
      {"a run without its value", sun_file(2, 1, 8, 2, 0, {0x80, 0x05}), S_OK, E_FAIL},
      {"huge picture, tiny file", sun_file(60000, 60000, 24, 2, 0, {0x80, 0xFF, 0}), S_OK, E_FAIL},
      {"no rows at all", sun_file(2, 2, 8, 1, 0, {}), S_OK, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "damaged.ras", c.bytes);
    EXPECT_EQ(format_->Open(file.c_str()), c.probe);
    ComPtr<IPixvertImage2> image;
    EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr), c.load);
    // A failed load must leave the caller's pointer empty, even when some rows were decoded before
    // the data ran out.
    EXPECT_FALSE(image);
  }
}

TEST_F(SunRasterFormatTest, ReadingAFileDoesNotChangeTheNextSave) {
  // A byte-encoded 8-bit file is read; the save that follows still writes the picture's own
  // depth, uncompressed, until told otherwise.
  const std::string encoded = t::write_file(folder_, "encoded.ras", sun_file(2, 1, 8, 2, 0, {1, 2}));
  ComPtr<IPixvertImage> picture = t::alpha_pattern_picture(3, 2);
  ComPtr<IPixvertImage2> picture2;
  ASSERT_EQ(picture->QueryInterface(IID_IPixvertImage2, picture2.put_void()), S_OK);
  ComPtr<IPixvertImage2> loaded;
  ASSERT_EQ(format_->Load4(encoded.c_str(), PF_PAL8, loaded.put(), nullptr), S_OK);
  const std::string file = path("after.ras");
  // No depth or compression has been set on format_, so a value left over from the load above
  // would show in this file's header.
  ASSERT_EQ(format_->Save4(file.c_str(), picture2.get(), 0), S_OK);
  const std::string bytes = t::read_bytes(file);
  // The span below reads a full header from the buffer, so a shorter file has to end the test
  // here.
  ASSERT_GE(bytes.size(), kSunRasterHeaderSize);
  const SunRasterHeader header = sun_header_from_bytes(
      std::span<const std::uint8_t, kSunRasterHeaderSize>(reinterpret_cast<const std::uint8_t*>(bytes.data()), 32));
  EXPECT_EQ(header.depth, 32u);
  EXPECT_EQ(header.type, kSunTypeStandard);
  EXPECT_EQ(header.mapType, kSunMapNone);
  EXPECT_EQ(header.mapLength, 0u);
  // Three pixels of four bytes make 12 bytes a row, already even and so without padding; two rows
  // and the 32-byte header give 56.
  EXPECT_EQ(bytes.size(), kSunRasterHeaderSize + 2 * 12);
}

TEST_F(SunRasterFormatTest, StoppedLoadHandsOutNoPicture) {
  const std::string file = t::write_file(folder_, "stopped.ras", sun_file(2, 3, 8, 1, 0, {1, 2, 3, 4, 5, 6}));
  t::StoppingProgress stop(2, S_FALSE);
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), &stop), E_ABORT);
  EXPECT_FALSE(image);
  // Progress that was begun must also be ended when the load is cut off, or the caller's display
  // would stay open.
  EXPECT_EQ(stop.begun, stop.ended);
}

TEST_F(SunRasterFormatTest, ChoicesAndInfo) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  LONG mask = 0;
  EXPECT_EQ(info->GetDepthMask(&mask), S_OK);
  // 0x68 is 0x08, 0x20 and 0x40 together, the three flags SetDepth accepts below; 0x04 lies
  // outside the mask and is refused with S_FALSE.
  EXPECT_EQ(mask, 0x68);
  for (LONG flag : {0x08, 0x20, 0x40}) EXPECT_EQ(info->SetDepth(flag), S_OK) << flag;
  EXPECT_EQ(info->SetDepth(0x04), S_FALSE);
  EXPECT_EQ(info->SetCompressionValue(2), S_FALSE);
  EXPECT_EQ(info->SetCompressionValue(1), S_OK);
  WORD compression = 0;
  EXPECT_EQ(info->GetCompressionValue(&compression), S_OK);
  EXPECT_EQ(compression, 1);
  // The compression choice is the compression value: 0 uncompressed, 1 run-length encoded.
  LONG choice = -1;
  EXPECT_EQ(format_->GetCompression(&choice), S_OK);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(format_->SetCompression(0), S_OK);
  // Cut to a 16-bit WORD, 0x10000 would become 0, a valid choice, so the range has to be checked
  // before narrowing.
  EXPECT_EQ(format_->SetCompression(0x10000), S_FALSE);
  EXPECT_EQ(format_->SetCompression(2), S_FALSE);
  EXPECT_EQ(format_->GetCompression(&choice), S_OK);
  // The refused 2 must leave the earlier choice of 0 in place.
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(format_->GetCompression(nullptr), E_INVALIDARG);
  const std::string file = t::write_file(folder_, "info.ras", sun_file(5, 3, 1, 1, 0, std::vector<std::uint8_t>(6)));
  BITMAPINFOHEADER header{};
  DWORD format = 0;
  ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
  EXPECT_EQ(format, PF_PAL8);
  EXPECT_EQ(header.biWidth, 5);
  EXPECT_EQ(header.biHeight, 3);
  EXPECT_EQ(header.biBitCount, 1);
  // The size counts bitmap rows padded to four bytes, 12 in all, not the file's own two-byte rows,
  // which take 6. The bit count stays the file's 1 although the picture loads as PF_PAL8.
  EXPECT_EQ(header.biSizeImage, 3u * 4);
}

}  // namespace
