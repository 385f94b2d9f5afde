// The layered-document translator's merged picture: files of every mode made by ImageMagick and
// GIMP load as ImageMagick decodes them, saves open alike in ImageMagick and psd-tools, and
// hand-made files cover the corners and the damage no tool writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/psd/psd_format.h"
#include "support/picture_pixels.h"
#include "support/psd_files.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/stopping_progress.h"
#include "support/translator_fixture.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;
using t::Bytes;
using t::numbers;
using t::words;
using t::operator+;

// The base class hands each test the translator as format_, made from the class id, and a folder
// for its files. hand() always writes to the same name, so a path kept from an earlier call names
// the newest bytes: finish with one hand-made file before making the next.
class PhotoshopFormatTest : public t::TranslatorFixture {
 protected:
  PhotoshopFormatTest() : TranslatorFixture(CLSID_PhotoshopFormat, "psd") {}

  std::string hand(const std::string& bytes) { return t::write_file(folder_, "hand.psd", bytes); }
};

// A macro, not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave only the helper and the test would run on. The package must be a string
// literal, since it is joined to the text before it.
#define REQUIRE_TOOL(tool, package) \
  if (!norv::test::have_tool(tool)) GTEST_SKIP() << "needs " package

// ImageMagick's decode of the merged picture (the file's first image) as stored, without
// taking its colours back out of white where it has transparency.
std::vector<std::uint8_t> magick_merged(const std::string& file) {
  // The string serves as a byte buffer: rgba:- sends bare samples to standard output, four bytes a
  // pixel with no header. A failed run gives an empty vector, so the failure shows up in the
  // caller's comparison.
  std::string output;
  if (norv::test::run_tool({"convert", "-define", "psd:alpha-unblend=off", file + "[0]", "-depth", "8", "rgba:-"},
                           &output) != 0)
    return {};
  return {output.begin(), output.end()};
}

// psd-tools' decode of the merged picture.
std::vector<std::uint8_t> psd_tools_merged(const std::string& file) {
  // A failed read is reported here but does not end the test; the caller still gets whatever
  // composite the document holds.
  bool ok = false;
  const t::ToolDocument document = t::psd_tools_read(file, &ok);
  EXPECT_TRUE(ok) << file;
  return document.composite;
}

// Sets each fourth byte to 255, so a pixel of 1, 2, 3, 10 becomes 1, 2, 3, 255. The vector is
// taken by value, which leaves the caller's expected pixels as they were.
std::vector<std::uint8_t> opaque(std::vector<std::uint8_t> rgba) {
  for (std::size_t k = 3; k < rgba.size(); k += 4) rgba[k] = 255;
  return rgba;
}

TEST_F(PhotoshopFormatTest, LoadsEveryModeImageMagickWritesAsItDecodesTheMergedPicture) {
  REQUIRE_TOOL("convert", "imagemagick");
  // Opacity grows with column plus row: the first pixel is fully transparent, the one at column 4,
  // row 6 is half opaque. It must exist before the loop, because several cases name it as their
  // input.
  make("alpha.png", {"convert", "@source.ppm", "-alpha", "set", "-channel", "A", "-fx", "(i+j)/20", "+channel"}, false);
  struct Case {
    const char* name;
    std::vector<std::string> options;
    DWORD format;
    // The allowance of 1 covers rounding: 0x12FF rounded to eight bits is 0x13, while its high
    // byte is 0x12. The 16-bit CMYK case meets both effects and gets 2.
    int tolerance;  // 16-bit samples keep their high byte, CMYK goes through integer products
    // ImageMagick reads its own indexed and grey-with-alpha documents back wrongly: those are
    // checked against the same conversion written as PNG.
    bool againstPng = false;
  };
  // A document with alpha is expected as PF_RGBA32 and an indexed one as PF_PAL8; everything else,
  // grey included, opens as PF_RGB24.
  const Case cases[] = {
      {"rgb.psd", {"@source.ppm", "-depth", "8"}, PF_RGB24, 0},
      {"rgb_rle.psd", {"@source.ppm", "-depth", "8", "-compress", "RLE"}, PF_RGB24, 0},
      {"rgb16.psd", {"@source.ppm", "-depth", "16"}, PF_RGB24, 1},
      {"rgb16_rle.psd", {"@source.ppm", "-depth", "16", "-compress", "RLE"}, PF_RGB24, 1},
      {"rgba.psd", {"@alpha.png", "-depth", "8"}, PF_RGBA32, 0},
      {"rgba_rle.psd", {"@alpha.png", "-depth", "8", "-compress", "RLE"}, PF_RGBA32, 0},
      {"grey.psd", {"@source.ppm", "-colorspace", "Gray", "-depth", "8"}, PF_RGB24, 0},
      {"grey16_rle.psd", {"@source.ppm", "-colorspace", "Gray", "-depth", "16", "-compress", "RLE"}, PF_RGB24, 1},
      {"grey_alpha.psd", {"@alpha.png", "-colorspace", "Gray", "-depth", "8"}, PF_RGBA32, 0, true},
      {"indexed.psd", {"@source.ppm", "-depth", "8", "-colors", "16", "-type", "Palette"}, PF_PAL8, 1, true},
      {"cmyk.psd", {"@source.ppm", "-depth", "8", "-colorspace", "CMYK"}, PF_RGB24, 1},
      {"cmyk16_rle.psd", {"@source.ppm", "-depth", "16", "-colorspace", "CMYK", "-compress", "RLE"}, PF_RGB24, 2},
      {"cmyk_alpha.psd", {"@alpha.png", "-depth", "8", "-colorspace", "CMYK"}, PF_RGBA32, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Kept as a vector because the PNG comparison below runs the very same conversion a second
    // time under another file name.
    std::vector<std::string> argv{"convert"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const std::string file = make(c.name, argv, false);
    EXPECT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    // This has to succeed before going on: the load below asks for the format reported here, and
    // the comparison takes its row width from this header.
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    ComPtr<IPixvertImage> image = load(file, format);
    ASSERT_TRUE(image) << last_refusal();
    std::vector<std::uint8_t> expected;
    if (c.againstPng) {
      const std::string png = make(std::string(c.name) + ".png", argv, false);
      expected = t::magick_rgba(png);
    } else {
      expected = magick_merged(file);
    }
    // Both sides are brought to RGBA first, so palette, 24-bit and 32-bit pictures go through one
    // comparison; pictures without alpha count as 255 there.
    EXPECT_TRUE(t::rgba_agree(t::picture_rgba(bitmap(image)), expected, header.biWidth, c.tolerance));
  }
}

TEST_F(PhotoshopFormatTest, SavesOpenAlikeInImageMagickAndPsdTools) {
  REQUIRE_TOOL("convert", "imagemagick");
  if (!t::have_psd_tools()) GTEST_SKIP() << "needs python3-psd-tools";
  ComPtr<IPixvertImage> alpha = t::alpha_pattern_picture(t::kPatternWidth, t::kPatternHeight);
  // Both are derived from the alpha pattern, the palette picture by way of the 24-bit one. Colours
  // lost in that step do not matter, because the expected pixels are later taken from the picture
  // that was saved.
  ComPtr<IPixvertImage> colour, palette;
  ASSERT_EQ(alpha->ConvertSimple(PF_RGB24, colour.put(), nullptr), S_OK);
  ASSERT_EQ(colour->ConvertSimple(PF_PAL8, palette.put(), nullptr), S_OK);
  struct Case {
    const char* name;
    const ComPtr<IPixvertImage>* picture;
    // One bit of the depth mask: 0x08, 0x20 and 0x40 go with 8, 24 and 32 bits a pixel. With 0 the
    // file is expected to keep the picture's own depth.
    LONG depth;
    WORD compression;
    DWORD loadsAs;
  };
  // Each picture is saved twice, once raw and once packed, and once with its depth named and once
  // with it left at 0.
  const Case cases[] = {
      {"ours24.psd", &colour, 0, 0, PF_RGB24},     {"ours24rle.psd", &colour, 0x20, 1, PF_RGB24},
      {"ours32.psd", &alpha, 0, 1, PF_RGBA32},     {"ours32raw.psd", &alpha, 0x40, 0, PF_RGBA32},
      {"ours8.psd", &palette, 0, 1, PF_PAL8},      {"ours8raw.psd", &palette, 0x08, 0, PF_PAL8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    ASSERT_EQ(save_picture(file, c.picture->get(), c.depth, c.compression), S_OK);
    const std::vector<std::uint8_t> expected = t::picture_rgba(bitmap(*c.picture));
    // Our own reader must give back the saved pixels exactly, alpha included, before the tools are
    // asked.
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, c.loadsAs), expected, t::kPatternWidth, 0));
    // The tools take the fourth plane of a document without layers for an extra channel
    // (ImageMagick) or a white matte (psd-tools): they agree on the colours; the layered saves
    // show that they read our transparency.
    if (c.loadsAs == PF_RGBA32) {
      EXPECT_TRUE(t::rgba_agree(magick_merged(file), opaque(expected), t::kPatternWidth, 0));
      // This also passes over the psd-tools comparison at the end of the loop, which would meet
      // the white matte.
      continue;
    }
    // ImageMagick does not read indexed documents back.
    if (c.loadsAs != PF_PAL8) {
      EXPECT_TRUE(t::rgba_agree(magick_merged(file), expected, t::kPatternWidth, 0));
    }
    EXPECT_TRUE(t::rgba_agree(psd_tools_merged(file), expected, t::kPatternWidth, 0));
  }
}

TEST_F(PhotoshopFormatTest, HandMadeFilesLoadAsTheirHeadersSay) {
  // psd_file takes the header, the colour table, the layer section and the merged picture, in that
  // order. The merged picture starts with its compression word: 0 for raw samples, 1 for packed
  // rows.
  const Bytes none;
  struct Case {
    const char* name;
    std::string bytes;
    DWORD format;
    // The file stores plane after plane, this vector pixel after pixel. In the first case the
    // planes are 1 5, 2 6, 3 7 and 4 8, so the top pixel is 1, 2, 3, 4 and the one below it 5, 6,
    // 7, 8.
    std::vector<std::uint8_t> rgba;  // top row first
  };
  // In the packed case the words are the compression and then one byte count for each row of each
  // plane: 2 for grey, 4 for alpha. 0xFE repeats the 9 three times (257 - 254), and 2 announces
  // three literal bytes, 10, 20 and 30.
  const Case cases[] = {
      // Five RGB channels: the fifth is never read, so its rows need not be there.
      {"five channels", t::psd_file(t::psd_header(kPsdRgb, 5, 1, 2), none, none, words({0}) + Bytes{1, 5, 2, 6, 3, 7, 4, 8}),
       PF_RGBA32, {1, 2, 3, 4, 5, 6, 7, 8}},
      // CMYK: all 255 is white; 0 ink left out of black is black.
      {"cmyk", t::psd_file(t::psd_header(kPsdCmyk, 4, 2, 1), none, none, words({0}) + Bytes{255, 255, 255, 255, 255, 255, 255, 0}),
       PF_RGB24, {255, 255, 255, 255, 0, 0, 0, 255}},
      // 16 bits: the high byte of each sample.
      {"deep grey", t::psd_file(t::psd_header(kPsdGrey, 1, 2, 1, 16), none, none, words({0, 0x12FF, 0xAB00})),
       PF_RGB24, {0x12, 0x12, 0x12, 255, 0xAB, 0xAB, 0xAB, 255}},
      // Packed rows of a grey picture with alpha: a repeat and a literal packet.
      {"packed grey and alpha",
       t::psd_file(t::psd_header(kPsdGrey, 2, 3, 1), none, none, words({1, 2, 4}) + Bytes{0xFE, 9, 2, 10, 20, 30}),
       PF_RGBA32, {9, 9, 9, 10, 9, 9, 9, 20, 9, 9, 9, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = hand(c.bytes);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, format), c.rgba, header.biWidth, 0));
  }
  // An indexed picture takes the file's colour table: 256 reds, then greens, then blues.
  Bytes table(kPsdPaletteBytes, 0);
  // Entry 7 is spread over the three runs of 256 at offsets 7, 263 and 519. Three different values
  // make a swapped or interleaved reading show.
  table[7] = 200, table[256 + 7] = 100, table[512 + 7] = 50;
  // The pixel is the 7. The 0 behind it is more than a 1 x 1 picture needs, and such a trailing
  // byte must not stop the load.
  ComPtr<IPixvertImage> indexed = load(hand(t::psd_file(t::psd_header(kPsdIndexed, 1, 1, 1), table, none, words({0}) + Bytes{7, 0})), PF_PAL8);
  ASSERT_TRUE(indexed);
  // The colour table lies directly behind the BITMAPINFOHEADER, so one step past the header
  // reaches entry 0. RGBQUAD holds blue first, hence the checks by field name.
  const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap(indexed).header + 1);
  EXPECT_EQ(static_cast<const BYTE*>(bitmap(indexed).bits)[0], 7);
  EXPECT_EQ(palette[7].rgbRed, 200);
  EXPECT_EQ(palette[7].rgbGreen, 100);
  EXPECT_EQ(palette[7].rgbBlue, 50);
  // The fourth byte is expected to be 255, not the 0 usual in a Windows colour table.
  EXPECT_EQ(palette[7].rgbReserved, 255);
}

TEST_F(PhotoshopFormatTest, ProbeAndDamagedFiles) {
  const Bytes none;
  // A complete raw 1 x 1 RGB picture: the compression word, then one byte for each plane. The
  // damaged cases start from it.
  const Bytes pixel = words({0}) + Bytes{1, 2, 3};
  const auto rgb = [&](const Bytes& data) { return t::psd_file(t::psd_header(kPsdRgb, 3, 1, 1), none, none, data); };
  std::string wrongSignature = rgb(pixel);
  wrongSignature[0] = 'X';
  std::string sectionPastEnd = rgb(pixel);
  // The length is stored high byte first, so changing its last byte alone turns 0 into 100.
  sectionPastEnd[kPsdHeaderSize + 3] = 100;  // the colour table's length
  struct Case {
    const char* name;
    std::string bytes;
    // Open judges by the header alone. Cases with S_FALSE have a header that is short or not
    // supported; those with S_OK have a sound header and damage further on, which only a load
    // meets.
    HRESULT probe, load;
  };
  // For one-pixel rows, 0xFE 1 unpacks to three bytes and is too long, while a lone 0x80 unpacks
  // to none and is too short. In the past-the-end case the last row claims 90 bytes where 2
  // remain. The huge picture would need 90000 row counts, yet its data ends after the compression
  // word. Width 30001 is one more than the 30000 that the huge picture's header passes with.
  const Case cases[] = {
      {"short header", rgb(pixel).substr(0, 20), S_FALSE, E_FAIL},
      {"wrong signature", wrongSignature, S_FALSE, E_FAIL},
      {"bitmap mode", t::psd_file(t::psd_header(0, 1, 8, 1, 1), none, none, words({0, 0})), S_FALSE, E_FAIL},
      {"duotone", t::psd_file(t::psd_header(8, 1, 1, 1), none, none, pixel), S_FALSE, E_FAIL},
      {"lab", t::psd_file(t::psd_header(9, 3, 1, 1), none, none, pixel), S_FALSE, E_FAIL},
      {"16-bit indexed", t::psd_file(t::psd_header(kPsdIndexed, 1, 1, 1, 16), Bytes(768), none, words({0, 0})), S_FALSE, E_FAIL},
      {"RGB of two channels", t::psd_file(t::psd_header(kPsdRgb, 2, 1, 1), none, none, pixel), S_FALSE, E_FAIL},
      {"width 30001", t::psd_file(t::psd_header(kPsdGrey, 1, 30001, 1), none, none, pixel), S_FALSE, E_FAIL},
      {"colour table on RGB", t::psd_file(t::psd_header(kPsdRgb, 3, 1, 1), Bytes(4), none, pixel), S_OK, E_FAIL},
      {"short colour table", t::psd_file(t::psd_header(kPsdIndexed, 1, 1, 1), Bytes(767), none, words({0, 0})), S_OK, E_FAIL},
      {"section past the end", sectionPastEnd, S_OK, E_FAIL},
      {"compression 2", rgb(words({2}) + Bytes{1, 2, 3}), S_OK, E_FAIL},
      {"raw cut short", rgb(words({0}) + Bytes{1, 2}), S_OK, E_FAIL},
      {"row table cut short", rgb(words({1, 2})), S_OK, E_FAIL},
      {"packed row too long", rgb(words({1, 2, 2, 2}) + Bytes{0xFE, 1, 0, 2, 0, 3}), S_OK, E_FAIL},
      {"packed row too short", rgb(words({1, 1, 2, 2}) + Bytes{0x80, 0, 2, 0, 3}), S_OK, E_FAIL},
      {"packed row past the end", rgb(words({1, 2, 2, 90}) + Bytes{0, 1, 0, 2, 0, 3}), S_OK, E_FAIL},
      {"huge picture, tiny file", t::psd_file(t::psd_header(kPsdRgb, 3, 30000, 30000), none, none, words({1})), S_OK, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = hand(c.bytes);
    EXPECT_EQ(format_->Open(file.c_str()), c.probe);
    ComPtr<IPixvertImage2> image;
    // Load4 is called even where Open said no: it must refuse the file by itself, as callers need
    // not probe first.
    EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr), c.load);
    EXPECT_FALSE(image);
  }
}

TEST_F(PhotoshopFormatTest, WhatAFileReadSaysNeverCarriesIntoTheNextSave) {
  // A raw grey file of one channel is read; the saves that follow still pack, and each keeps
  // its own picture's alpha.
  const std::string grey = hand(t::psd_file(t::psd_header(kPsdGrey, 1, 1, 1), {}, {}, words({0}) + Bytes{7}));
  BITMAPINFOHEADER header{};
  DWORD format = 0;
  // Both this call and the load read the file's mode, channel count and compression, so either
  // could leave them behind in the translator.
  ASSERT_EQ(format_->GetInfo(grey.c_str(), &header, &format), S_OK);
  ASSERT_TRUE(load(grey, PF_RGB24));
  ComPtr<IPixvertImage> alpha = t::alpha_pattern_picture(3, 2);
  ComPtr<IPixvertImage> colour;
  ASSERT_EQ(alpha->ConvertSimple(PF_RGB24, colour.put(), nullptr), S_OK);
  // The four-channel save follows the one-channel file, and the three-channel save follows the
  // four-channel one, so this also shows whether one save leaks into the next.
  for (const auto& [picture, channels] : {std::pair{alpha.get(), 4}, std::pair{colour.get(), 3}}) {
    SCOPED_TRACE(channels);
    const std::string file = path("after.psd");
    // Called directly and without choosing a compression, so the packing checked below has to come
    // from the translator's own default.
    ASSERT_EQ(format_->Save4(file.c_str(), picture, 0), S_OK);
    const std::string bytes = t::read_bytes(file);
    // The sum is the header, the colour table's length, the resources with their length, the layer
    // section's length and the compression word. It keeps the reads below inside the file.
    ASSERT_GT(bytes.size(), kPsdHeaderSize + 4 + 32 + 4 + 2);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const PsdHeader saved = psd_header_from_bytes(std::span<const std::uint8_t, kPsdHeaderSize>(data, kPsdHeaderSize));
    EXPECT_EQ(saved.channels, channels);
    EXPECT_EQ(saved.mode, kPsdRgb);
    EXPECT_EQ(saved.bitsPerChannel, 8);
    // Colour table 0, the 28-byte resolution resource, layer section 0, then the compression.
    const std::size_t compression = kPsdHeaderSize + 4 + 4 + 28 + 4;
    // The word is stored high byte first, and the shift binds tighter than the bitwise or: bytes 0
    // and 1 give 1.
    EXPECT_EQ(data[compression] << 8 | data[compression + 1], kPsdPackBits);
  }
}

TEST_F(PhotoshopFormatTest, RowsArePackedAndUnpackedRunByRun) {
  struct Case {
    const char* name;
    Bytes row;
    // A control byte n below 128 is followed by n + 1 literal bytes; above 128, the next byte is
    // repeated 257 - n times.
    Bytes packed;
  };
  // A run packet holds at most 128 bytes (0x81). For 129 equal bytes that would leave one over, so
  // the packer takes 127 (0x82) and then 2 (0xFF). 300 bytes split into 128, 128 and 44, where
  // 0xD5 is 213 and 257 - 213 is 44.
  const Case cases[] = {
      {"a literal then a run", {1, 2, 3, 3, 3}, {1, 1, 2, 0xFE, 3}},
      {"129 equal bytes leave no single byte", Bytes(129, 5), {0x82, 5, 0xFF, 5}},
      {"300 equal bytes", Bytes(300, 5), {0x81, 5, 0x81, 5, 0xD5, 5}},
      {"a lone byte at the end", {4, 4, 9}, {0xFF, 4, 0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed;
    EXPECT_EQ(psd_pack_row(c.row, packed), c.packed.size());
    EXPECT_EQ(packed, c.packed);
    // The row must have its final size before unpacking, since that size is how psd_unpack_row
    // learns how many bytes to expect.
    Bytes row(c.row.size());
    EXPECT_TRUE(psd_unpack_row(packed, row));
    EXPECT_EQ(row, c.row);
  }
  // 128 is a packet of nothing, as some writers end their rows.
  Bytes two(2);
  // The empty packet stands both before the run and after it; neither may add a byte or make the
  // row fail.
  EXPECT_TRUE(psd_unpack_row(Bytes{0x80, 0xFF, 6, 0x80}, two));
  EXPECT_EQ(two, (Bytes{6, 6}));
  // A literal of 200 bytes goes out as 128 and 72.
  Bytes ramp(200), packed;
  // No two neighbours are equal, so the packer finds no run and has to store everything as
  // literals.
  for (std::size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<std::uint8_t>(k);
  ASSERT_EQ(psd_pack_row(ramp, packed), 200u + 2);
  EXPECT_EQ(packed[0], 127);
  // The second control byte comes after the first one and its 128 literals, at index 129; 71
  // announces the remaining 72.
  EXPECT_EQ(packed[129], 71);
}

TEST_F(PhotoshopFormatTest, StoppedLoadHandsOutNothingAndStoppedSaveWritesNothing) {
  // The file is whole, so only the stop can make this load fail.
  const std::string file = hand(t::psd_file(t::psd_header(kPsdGrey, 1, 2, 3), {}, {}, words({0}) + Bytes{1, 2, 3, 4, 5, 6}));
  t::StoppingProgress stop(2, S_FALSE);
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), &stop), E_ABORT);
  EXPECT_FALSE(image);
  // Progress that was begun must be ended on the abort path too, or the caller's display would
  // stay open.
  EXPECT_EQ(stop.begun, stop.ended);
  // The save gets a progress object of its own, so nothing counted during the load bears on when
  // it stops.
  t::StoppingProgress stopSave(1, S_FALSE);
  ComPtr<IPixvertImage> picture = t::alpha_pattern_picture(3, 3);
  EXPECT_EQ(save_picture(path("stopped.psd"), picture.get(), 0, std::nullopt, stopSave.as_argument()), E_ABORT);
  EXPECT_TRUE(t::read_bytes(path("stopped.psd")).empty());
}

TEST_F(PhotoshopFormatTest, ChoicesAndInfo) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  LONG mask = 0;
  EXPECT_EQ(info->GetDepthMask(&mask), S_OK);
  // 0x68 is 0x08, 0x20 and 0x40 together, the three depths set next. 0x10 is not in the mask and
  // is turned down with S_FALSE, not with an error code.
  EXPECT_EQ(mask, 0x68);
  for (LONG depth : {0x08, 0x20, 0x40}) EXPECT_EQ(info->SetDepth(depth), S_OK);
  EXPECT_EQ(info->SetDepth(0x10), S_FALSE);
  WORD compression = 0;
  EXPECT_EQ(info->GetCompressionValue(&compression), S_OK);
  EXPECT_EQ(compression, 1);
  EXPECT_EQ(info->SetCompressionValue(2), S_FALSE);
  // Cut down to a WORD, 0x10000 would be 0, a valid choice, so the range has to be checked on the
  // full LONG.
  EXPECT_EQ(format_->SetCompression(0x10000), S_FALSE);
  EXPECT_EQ(format_->SetCompression(0), S_OK);
  // Starts at a value that is no valid choice, so the 0 read back must have been written by the
  // call.
  LONG choice = 5;
  EXPECT_EQ(format_->GetCompression(&choice), S_OK);
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(format_->GetCompression(nullptr), E_INVALIDARG);
  // Two planes of 5 x 3 samples make the 30 bytes. The second plane of a grey document is alpha,
  // hence the 32-bit format below.
  const std::string file = hand(t::psd_file(t::psd_header(kPsdGrey, 2, 5, 3), {}, {}, words({0}) + Bytes(30)));
  BITMAPINFOHEADER header{};
  DWORD format = 0;
  ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
  EXPECT_EQ(format, PF_RGBA32);
  EXPECT_EQ(header.biWidth, 5);
  EXPECT_EQ(header.biHeight, 3);
  EXPECT_EQ(header.biBitCount, 32);
  // Five pixels of four bytes make a row of 20, which needs no padding; three rows make 60.
  EXPECT_EQ(header.biSizeImage, 3u * 20);
}

}  // namespace
