// The Targa translator against files made by netpbm, ImageMagick and PIL, its saves against
// what those three decode, and hand-made files for the pixel orders and corners no tool writes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/targa/targa_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/stopping_progress.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

class TargaFormatTest : public t::TranslatorFixture {
 protected:
  TargaFormatTest() : TranslatorFixture(CLSID_TargaFormat, "tga") {}
};

bool have_tools() {
  return norv::test::have_tool("convert") && norv::test::have_tool("pamtotga") && norv::test::have_tool("tgatoppm");
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would not leave the test body.
#define REQUIRE_TOOLS() \
  if (!have_tools()) GTEST_SKIP() << "ImageMagick and netpbm are needed"

// A hand-made file: the header, the map and pixel data, and the footer when asked for.
std::string tga_file(std::uint8_t type, std::uint16_t width, std::uint16_t height, std::uint8_t depth,
                     std::uint8_t descriptor, const std::vector<std::uint8_t>& rest, std::uint16_t mapLength = 0,
                     std::uint8_t mapBits = 0, bool footer = false) {
  // The caller puts the map entries first in `rest` and the pixel data after them, both already
  // encoded; nothing here checks that they match the header, which is what lets the damaged cases
  // be built.
  TargaHeader header;
  // The map flag follows from the length, so image type 1 with the default length of 0 makes a
  // colour-mapped file that has no map.
  header.mapType = mapLength != 0 ? 1 : 0;
  header.imageType = type;
  header.mapLength = mapLength;
  header.mapEntryBits = mapBits;
  header.width = width;
  header.height = height;
  header.depth = depth;
  header.descriptor = descriptor;
  const auto bytes = targa_header_bytes(header);
  std::string file(bytes.begin(), bytes.end());
  file.append(rest.begin(), rest.end());
  if (footer) {
    const auto tail = targa_footer_bytes();
    file.append(tail.begin(), tail.end());
  }
  return file;
}

// ImageMagick keeps a Targa file's row order as an orientation that only -auto-orient applies.
std::vector<std::uint8_t> magick_oriented(const std::string& file) { return t::magick_rgba(file, {"-auto-orient"}); }

// RGBA of a picture given as {r, g, b} triples.
std::vector<std::uint8_t> opaque(std::initializer_list<std::array<std::uint8_t, 3>> pixels) {
  std::vector<std::uint8_t> out;
  for (const auto& p : pixels) out.insert(out.end(), {p[0], p[1], p[2], 255});
  return out;
}

// Each file is loaded in the format that GetInfo reports for it, then compared with the decoders
// that can be trusted to agree on that kind of file. The Case flags leave out the readers that
// cannot take part.
TEST_F(TargaFormatTest, LoadsWhatNetpbmImageMagickAndPilWriteAsTheyDecodeIt) {
  REQUIRE_TOOLS();
  make("grey.pgm", {"convert", "@source.ppm", "-colorspace", "Gray"}, false);
  // The alpha runs diagonally from 0 at the top left to 18/20 at the bottom right of the 13 by 7
  // picture, so a flipped or mirrored alpha channel would show.
  make("alpha.png", {"convert", "@source.ppm", "-alpha", "set", "-channel", "A", "-fx", "(i+j)/20"}, false);
  // The script takes the input, the mode, "rle" or "-", and the output path. The last one is not
  // in the case table: make() appends it because toStdout is false.
  const std::string pil = "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                          "mode, rle = sys.argv[2], sys.argv[3] == 'rle'\n"
                          "im.convert(mode).save(sys.argv[4], compression='tga_rle' if rle else None)";
  struct Case {
    const char* name;
    std::vector<std::string> make;
    bool toStdout;
    DWORD format;
    bool alpha = false;
    bool pil = true;    // PIL reads 16-bit map entries wrongly
    int tolerance = 0;  // netpbm scales 5-bit map entries with rounding down
  };
  const Case cases[] = {
      {"netpbm_mapped_rle.tga", {"pamtotga", "-cmap", "@source.ppm"}, true, PF_PAL8},
      {"netpbm_mapped.tga", {"pamtotga", "-cmap", "-norle", "@source.ppm"}, true, PF_PAL8},
      {"netpbm_map16.tga", {"pamtotga", "-cmap16", "-norle", "@source.ppm"}, true, PF_PAL8, false, false, 1},
      {"netpbm_rgb_rle.tga", {"pamtotga", "-rgb", "@source.ppm"}, true, PF_RGB24},
      {"netpbm_rgb.tga", {"pamtotga", "-rgb", "-norle", "@source.ppm"}, true, PF_RGB24},
      {"netpbm_grey_rle.tga", {"pamtotga", "-mono", "@grey.pgm"}, true, PF_PAL8},
      // ImageMagick stores a picture without an orientation top row first, yet marked bottom-up;
      // all three readers agree on what such a file says. Oriented, it writes top-down.
      {"magick24.tga", {"convert", "@source.ppm"}, false, PF_RGB24},
      {"magick24_top_down.tga", {"convert", "@source.ppm", "-auto-orient"}, false, PF_RGB24},
      {"magick24_rle.tga", {"convert", "@source.ppm", "-compress", "RLE"}, false, PF_RGB24},
      {"magick32.tga", {"convert", "@alpha.png"}, false, PF_RGBA32, true},
      {"pil24.tga", {"/usr/bin/python3", "-c", pil, "@source.ppm", "RGB", "-"}, false, PF_RGB24},
      {"pil24_rle.tga", {"/usr/bin/python3", "-c", pil, "@source.ppm", "RGB", "rle"}, false, PF_RGB24},
      {"pil32.tga", {"/usr/bin/python3", "-c", pil, "@alpha.png", "RGBA", "-"}, false, PF_RGBA32, true},
      {"pil_palette.tga", {"/usr/bin/python3", "-c", pil, "@source.ppm", "P", "-"}, false, PF_PAL8},
      {"pil_grey_rle.tga", {"/usr/bin/python3", "-c", pil, "@grey.pgm", "L", "rle"}, false, PF_PAL8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = make(c.name, c.make, c.toStdout);
    EXPECT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    // A fatal failure ends the whole test, including the cases still to come; the loop could not
    // go on usefully without a width and a format.
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    ComPtr<IPixvertImage> image = load(file, format);
    ASSERT_TRUE(image);
    const std::vector<std::uint8_t> ours = t::picture_rgba(bitmap(image));
    EXPECT_TRUE(t::rgba_agree(ours, magick_oriented(file), header.biWidth, c.tolerance));
    if (c.pil) {
      EXPECT_TRUE(t::rgba_agree(ours, pil_rgba(file), header.biWidth, 0));
    }
    if (!c.alpha) {  // netpbm decodes the colours only
      EXPECT_TRUE(t::rgba_agree(ours, netpbm_rgba("tgatoppm", file), header.biWidth, c.tolerance));
    }
  }
}

// Checks a save three ways: the exact file size and header bytes, the library's own reading of it,
// and the reading by outside tools.
TEST_F(TargaFormatTest, SavesDecodeAlikeInNetpbmImageMagickAndPil) {
  REQUIRE_TOOLS();
  const std::string source = make("source.tga", {"pamtotga", "-rgb", "@source.ppm"}, true);
  ComPtr<IPixvertImage> colour = load(source, PF_RGB24);
  ASSERT_TRUE(colour);
  ComPtr<IPixvertImage> alpha = t::alpha_pattern_picture(t::kPatternWidth, t::kPatternHeight);
  // The same true-colour file loaded as 8-bit, which gives a picture with a palette to save.
  ComPtr<IPixvertImage> mapped = load(source, PF_PAL8);
  ASSERT_TRUE(mapped);
  struct Case {
    const char* name;
    // Points at the smart pointers above, which must outlive the table; the address also serves
    // below to recognise the alpha picture.
    const ComPtr<IPixvertImage>* picture;
    LONG depth;
    std::uint8_t type, pixelDepth;
    std::size_t size;  // of the whole file
  };
  // 13 by 7 is 91 pixels. The sizes below add an 18-byte header, a 26-byte footer and, for 8 bits,
  // a map of 256 entries of 3 bytes: 903 bytes for 8 bits, 226 for 16, 317 for 24 and 408 for 32.
  // They leave no room for row padding.
  constexpr std::size_t pixels = t::kPatternWidth * t::kPatternHeight;
  const Case cases[] = {
      {"ours8.tga", &mapped, 0, 1, 8, 18 + 768 + pixels + 26},
      {"ours8_chosen.tga", &colour, 0x08, 1, 8, 18 + 768 + pixels + 26},
      {"ours16.tga", &colour, 0x10, 2, 16, 18 + 2 * pixels + 26},
      {"ours24.tga", &colour, 0, 2, 24, 18 + 3 * pixels + 26},
      {"ours32.tga", &alpha, 0, 2, 32, 18 + 4 * pixels + 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    ASSERT_EQ(save_picture(file, c.picture->get(), c.depth), S_OK);
    const std::string bytes = t::read_bytes(file);
    // Fatal on a mismatch, because the lines below index into the bytes and take the last 18 of
    // them.
    ASSERT_EQ(bytes.size(), c.size);
    // Byte 2 of a Targa header is the image type, 1 for colour-mapped and 2 for true colour, and
    // byte 16 is the pixel depth.
    EXPECT_EQ(bytes[2], static_cast<char>(c.type));
    EXPECT_EQ(bytes[16], static_cast<char>(c.pixelDepth));
    EXPECT_EQ(bytes.substr(bytes.size() - 18), std::string(kTargaSignature));
    const bool withAlpha = c.picture == &alpha;
    const std::vector<std::uint8_t> back = rgba_of(file, withAlpha ? PF_RGBA32 : PF_RGB24);
    // Depths 0x08 and 0x10 give up colour detail, so those saves are not compared with the source
    // picture, but only with how the tools read the same file.
    if (c.depth != 0x10 && c.depth != 0x08) {
      EXPECT_TRUE(t::rgba_agree(back, t::picture_rgba(bitmap(*c.picture)), t::kPatternWidth, 0));
    }
    // The library widens 5-bit samples by a shift, the tools by repeating the top bits.
    const int tolerance = c.depth == 0x10 ? 7 : 0;
    // A full 5-bit sample of 31 becomes 248 by shifting and 255 by repeating its top bits. The
    // difference for a sample s is s / 4 rounded down, so 7 is the largest and the tolerance needs
    // no more.
    EXPECT_TRUE(t::rgba_agree(back, magick_oriented(file), t::kPatternWidth, tolerance));
    EXPECT_TRUE(t::rgba_agree(back, pil_rgba(file), t::kPatternWidth, tolerance));
    if (!withAlpha) {
      EXPECT_TRUE(t::rgba_agree(back, netpbm_rgba("tgatoppm", file), t::kPatternWidth, tolerance));
    }
  }
}

// One picture is stored in all four pixel orders and has to come out the same each time; the
// remaining cases cover packets, maps and small depths with expected pixels worked out by hand.
TEST_F(TargaFormatTest, HandMadeFilesLoadAsTheirHeadersSay) {
  // Three pixels by two: top row red, green, blue; bottom row white, black, grey.
  const std::vector<std::uint8_t> top = {0, 0, 255, 0, 255, 0, 255, 0, 0};
  // Targa stores blue first, so a red pixel is 0, 0, 255 in these rows, while the expected pixels
  // are written red first.
  const std::vector<std::uint8_t> bottom = {255, 255, 255, 0, 0, 0, 128, 128, 128};
  const auto rows = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Reverses the pixels of a row but keeps the three bytes of each in order. The row length must
  // be a multiple of 3, so that x ends at exactly 0 and the unsigned subtraction cannot wrap.
  const auto mirrored = [](const std::vector<std::uint8_t>& row) {
    std::vector<std::uint8_t> out;
    for (std::size_t x = row.size(); x >= 3; x -= 3) out.insert(out.end(), row.begin() + static_cast<long>(x - 3), row.begin() + static_cast<long>(x));
    return out;
  };
  const std::vector<std::uint8_t> picture =
      opaque({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {128, 128, 128}});
  struct Case {
    const char* name;
    std::string bytes;
    DWORD format;
    std::vector<std::uint8_t> rgba;  // top row first
  };
  // Descriptor bit 0x20 means top row first and 0x10 right to left. A packet byte with the high
  // bit set is a run of its low seven bits plus one, so 0x82 repeats a pixel three times; 0x01
  // announces two literal pixels. In the 4-bit case 0x0F, 0x80 holds the samples 0, 15 and 8, and
  // 8 * 17 gives the 136 expected.
  const Case cases[] = {
      {"bottom-up", tga_file(2, 3, 2, 24, 0, rows(bottom, top)), PF_RGB24, picture},
      {"top-down", tga_file(2, 3, 2, 24, 0x20, rows(top, bottom)), PF_RGB24, picture},
      {"right to left", tga_file(2, 3, 2, 24, 0x10, rows(mirrored(bottom), mirrored(top))), PF_RGB24, picture},
      {"right to left, top-down", tga_file(2, 3, 2, 24, 0x30, rows(mirrored(top), mirrored(bottom))), PF_RGB24, picture},
      // Runs of two that cross the row end: red, red | red, green | green, green (top-down).
      {"runs cross rows", tga_file(10, 2, 3, 24, 0x20, {0x82, 0, 0, 255, 0x82, 0, 255, 0}), PF_RGB24,
       opaque({{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 255, 0}, {0, 255, 0}})},
      {"a literal crosses rows", tga_file(10, 1, 2, 24, 0x20, {0x01, 1, 2, 3, 4, 5, 6}), PF_RGB24,
       opaque({{3, 2, 1}, {6, 5, 4}})},
      // A footer whose extension area starts after one pixel: the bytes after it are not pixels.
      {"footer ends the pixels", [] {
         // 0x80 is a run of one pixel, stored as 9, 8, 7 and expected as 7, 8, 9. The 0xFF bytes
         // would look like another packet if they were taken for pixel data.
         std::string f = tga_file(10, 1, 1, 24, 0, {0x80, 9, 8, 7, 0xFF, 0xFF, 0xFF, 0xFF});
         const auto tail = targa_footer_bytes();
         f.append(tail.begin(), tail.end());
         // The extension offset is the first field of the 26-byte footer and is little-endian, so
         // writing its lowest byte is enough for 22.
         f[f.size() - 26] = 22;  // extension area at 18 + 4
         return f;
       }(),
       PF_RGB24, opaque({{7, 8, 9}})},
      // 5-5-5 words, red highest: pure red and a blue of 1.
      {"15-bit pixels", tga_file(2, 2, 1, 15, 0, {0x00, 0x7C, 0x01, 0x00}), PF_RGB555, opaque({{255, 0, 0}, {0, 0, 8}})},
      {"16-bit map entries", tga_file(1, 2, 1, 8, 0, {0x00, 0x7C, 0xE0, 0x03, 1, 0}, 2, 16), PF_PAL8,
       opaque({{0, 255, 0}, {255, 0, 0}})},
      {"32-bit map entries", tga_file(1, 2, 1, 8, 0, {1, 2, 3, 0, 4, 5, 6, 0, 1, 0}, 2, 32), PF_PAL8,
       opaque({{6, 5, 4}, {3, 2, 1}})},
      {"grey without a map", tga_file(3, 2, 1, 8, 0, {7, 200}, 0, 0, true), PF_PAL8, opaque({{7, 7, 7}, {200, 200, 200}})},
      {"1 bit, black and white", tga_file(3, 9, 1, 1, 0, {0xA0, 0x80}), PF_PAL4,
       opaque({{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
               {255, 255, 255}})},
      {"4-bit grey", tga_file(3, 3, 1, 4, 0, {0x0F, 0x80}), PF_RGB24, opaque({{0, 0, 0}, {255, 255, 255}, {136, 136, 136}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "hand.tga", c.bytes);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    // A failed load gives an empty vector here and is also recorded by load(), so the case cannot
    // pass by accident.
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, format), c.rgba, header.biWidth, 0));
  }
}

// Separates what the probe must refuse from what only a load can find. Unusable types, depths or
// map entry sizes and a short header give S_FALSE, while a plausible header in front of missing or
// unsupported data passes the probe and then fails to load.
TEST_F(TargaFormatTest, ProbeAndDamagedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT probe, load;
  };
  // The damage is in the numbers: a 256-entry map of 24 bits needs 768 bytes but gets 3, packet
  // 0x85 yields 6 of 16 pixels, and the literal 0x01 needs 6 bytes but gets 4. The huge picture
  // would take 65535 * 65535 * 4 bytes, more than 32 bits can count. The short header is given its
  // length of 5 because its text contains zero bytes.
  const Case cases[] = {
      {"colour-mapped without a map", tga_file(1, 1, 1, 8, 0, {0}), S_FALSE, E_FAIL},
      {"type 4", tga_file(4, 1, 1, 8, 0, {0}), S_FALSE, E_FAIL},
      {"depth 12", tga_file(2, 1, 1, 12, 0, {0, 0}), S_FALSE, E_FAIL},
      {"map entries of 8 bits", tga_file(1, 1, 1, 8, 0, {1, 0}, 1, 8), S_FALSE, E_FAIL},
      {"short header", std::string("\0\0\2\0\0", 5), S_FALSE, E_FAIL},
      {"true colour of 4 bits", tga_file(2, 2, 1, 4, 0, {0x12}), S_OK, E_FAIL},
      {"colour-mapped 16-bit pixels", tga_file(1, 1, 1, 16, 0, {1, 2, 3, 0, 0}, 1, 24), S_OK, E_FAIL},
      {"run-length 1-bit", tga_file(11, 8, 1, 1, 0, {0x80, 0xFF}), S_OK, E_FAIL},
      {"map cut short", tga_file(1, 1, 1, 8, 0, {1, 2, 3}, 256, 24), S_OK, E_FAIL},
      {"32-bit map cut short", tga_file(1, 1, 1, 8, 0, {1, 2, 3, 4, 5, 6}, 2, 32), S_OK, E_FAIL},
      {"rows cut short", tga_file(2, 4, 4, 24, 0, {1, 2, 3, 4, 5, 6}), S_OK, E_FAIL},
      {"packets end before the rows", tga_file(10, 4, 4, 24, 0, {0x85, 1, 2, 3}), S_OK, E_FAIL},
      {"a run without its pixel", tga_file(10, 2, 1, 24, 0, {0x81, 1, 2}), S_OK, E_FAIL},
      {"a literal past the data", tga_file(10, 2, 1, 24, 0, {0x01, 1, 2, 3, 4}), S_OK, E_FAIL},
      {"a footer after the pixels", tga_file(2, 1, 1, 24, 0, {1, 2, 3}, 0, 0, true), S_OK, S_OK},
      {"huge picture, tiny file", tga_file(10, 65535, 65535, 32, 0, {0xFF, 0, 0, 0, 0}), S_OK, E_FAIL},
      {"no width", tga_file(2, 0, 1, 24, 0, {}), S_OK, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "damaged.tga", c.bytes);
    EXPECT_EQ(format_->Open(file.c_str()), c.probe);
    ComPtr<IPixvertImage2> image;
    EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr), c.load);
    // A failed load must leave the caller's pointer null, not hand out a partly filled picture.
    EXPECT_EQ(static_cast<bool>(image), c.load == S_OK);
  }
}

// With depth 0 no depth is chosen, so the saver has to take 16 bits from the picture itself. The
// two pixels, 0x001F for blue and 0x03E0 for green, must come back byte for byte, which a detour
// through 24 bits could spoil.
TEST_F(TargaFormatTest, SixteenBitPicturesSaveBackAtSixteenBits) {
  const std::string file = t::write_file(folder_, "sixteen.tga", tga_file(2, 2, 1, 16, 0, {0x1F, 0x00, 0xE0, 0x03}));
  ComPtr<IPixvertImage> image = load(file, PF_RGB555);
  ASSERT_TRUE(image);
  const std::string again = path("again.tga");
  ASSERT_EQ(save_picture(again, image.get(), 0), S_OK);
  const std::string bytes = t::read_bytes(again);
  ASSERT_EQ(bytes.size(), 18u + 4 + 26);
  EXPECT_EQ(bytes[16], 16);
  // The length is passed explicitly because the second byte is zero and would otherwise end the
  // string.
  EXPECT_EQ(bytes.substr(18, 4), std::string("\x1F\x00\xE0\x03", 4));
}

TEST_F(TargaFormatTest, StoppedLoadAndSaveClaimNothing) {
  const std::string file = t::write_file(folder_, "stopped.tga", tga_file(3, 2, 3, 8, 0, {1, 2, 3, 4, 5, 6}));
  t::StoppingProgress stop(2, S_FALSE);
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), &stop), E_ABORT);
  EXPECT_FALSE(image);
  // The progress object must see an end for each begin even when the work is cut off, or a
  // caller's progress display would stay open.
  EXPECT_EQ(stop.begun, stop.ended);
  // The same translator object loads the same file after the abort, so a stopped load may not
  // leave it unusable.
  ComPtr<IPixvertImage> picture = load(file, PF_PAL8);
  ASSERT_TRUE(picture);
  t::StoppingProgress stopSave(2, S_FALSE);
  const std::string saved = path("stopped_save.tga");
  EXPECT_EQ(save_picture(saved, picture.get(), 0, std::nullopt, stopSave.as_argument()), E_ABORT);
  // A stopped save must not leave a partial file behind that looks like a finished one.
  EXPECT_FALSE(std::filesystem::exists(saved));
}

TEST_F(TargaFormatTest, ChoicesAndInfo) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  LONG mask = 0;
  EXPECT_EQ(info->GetDepthMask(&mask), S_OK);
  // 0x78 is 0x08, 0x10, 0x20 and 0x40 together, the same four flags that SetDepth has to accept
  // below.
  EXPECT_EQ(mask, 0x78);
  for (LONG flag : {0x08, 0x10, 0x20, 0x40}) EXPECT_EQ(info->SetDepth(flag), S_OK) << flag;
  // An unsupported choice is answered with S_FALSE, which is not a failure code, so callers have
  // to compare with S_OK to notice it.
  EXPECT_EQ(info->SetDepth(0x04), S_FALSE);
  EXPECT_EQ(info->SetCompressionValue(1), S_FALSE);
  EXPECT_EQ(info->SetCompressionValue(0), S_OK);
  // A 15-bit pixel takes two bytes, so 5 by 3 pixels need 30. The reported depth stays 15 instead
  // of being rounded to 16, and the image size counts rows of 10 bytes without padding to 12.
  const std::string file = t::write_file(folder_, "info.tga", tga_file(2, 5, 3, 15, 0, std::vector<std::uint8_t>(30)));
  BITMAPINFOHEADER header{};
  DWORD format = 0;
  ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
  EXPECT_EQ(format, PF_RGB555);
  EXPECT_EQ(header.biWidth, 5);
  EXPECT_EQ(header.biHeight, 3);
  EXPECT_EQ(header.biBitCount, 15);
  EXPECT_EQ(header.biSizeImage, 30u);
  // Both output pointers are optional, so a caller can use the call just to check the file.
  EXPECT_EQ(format_->GetInfo(file.c_str(), nullptr, nullptr), S_OK);
}

}  // namespace
