// The TIFF translator against files made by ImageMagick, tiffcp and libtiff itself, and its
// saves against tiffinfo and ImageMagick's decode.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "pixvert/formats/tiff/tiff_format.h"
#include "norv/test_support.h"
#include "support/picture_pixels.h"
#include "support/server_registration.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

// Runs a TIFF translator through its COM interfaces and compares the results with what independent
// tools make of the same files. Input files come either from command-line tools, through the
// fixture's make(), or from write_palette_file, which sets tags and colour maps directly. Loads
// are compared pixel by pixel with ImageMagick's decode, while saves are also opened with libtiff
// in read_tags to check how they were stored. Compression, quality and depth settings live on the
// translator object, so a value set in one step still holds in later steps of the same test. Tests
// that need the tools skip themselves where those are not installed.
constexpr int kWidth = t::kPatternWidth, kHeight = t::kPatternHeight;

class TiffFormatTest : public t::TranslatorFixture {
 protected:
  TiffFormatTest() : TranslatorFixture(CLSID_TiffFormat, "tiff") {}

  // Asks the object behind format_ for its second interface, so settings made through either
  // pointer act on the same translator. A failed query is recorded but does not stop the test.
  ComPtr<IPixvertFormatInfo> info() {
    ComPtr<IPixvertFormatInfo> info;
    EXPECT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
    return info;
  }

  // Runs a tool whose arguments name files of the test folder ("@name").
  std::string make(const std::string& out, std::vector<std::string> argv) {
    // argv is a copy, so the case tables keep their "@" names. "@source.ppm" becomes the full path
    // of source.ppm in the test folder, and arguments without the mark pass through unchanged.
    for (std::string& a : argv)
      if (a.starts_with("@")) a = path(a.substr(1));
    // Both convert and tiffcp take the output file last. For convert its extension also picks the
    // format, which is how "picture.bmp" becomes a BMP with no further option.
    argv.push_back(path(out));
    // A failing tool does not end the test here: the path is returned all the same, and the
    // caller's next step meets a missing or incomplete file.
    EXPECT_EQ(norv::test::run_tool(argv), 0) << argv[0] << " making " << out;
    return path(out);
  }
};

bool have_tools() {
  return norv::test::have_tool("convert") && norv::test::have_tool("tiffcp") &&
         norv::test::have_tool("tiffinfo");
}

// This has to be a macro: GTEST_SKIP returns from the function it is written in, so inside a
// helper function it would leave only the helper and the test would run on.
#define REQUIRE_TOOLS() \
  if (!have_tools()) GTEST_SKIP() << "ImageMagick and libtiff-tools are needed"

TEST_F(TiffFormatTest, LoadsWhatOtherToolsWriteAsImageMagickDecodesIt) {
  REQUIRE_TOOLS();
  struct Case {
    const char* name;
    std::vector<std::string> make;   // the tool run, with "@file" for test-folder files
    DWORD format;                    // what GetInfo reports and the load produces
    int tolerance;
    std::vector<std::string> magick;  // ImageMagick read options
  };
  // The order of rows matters. The tiffcp rows read files that earlier rows left in the folder:
  // rgb_strips.tif and ycbcr_jpeg.tif need rgb_none.tif, and palette8_strips.tif needs
  // palette8.tif.
  const Case cases[] = {
      {"rgb_none.tif", {"convert", "@source.ppm", "-compress", "None"}, PF_RGB24, 0, {}},
      {"rgb_packbits.tif", {"convert", "@source.ppm", "-compress", "RLE"}, PF_RGB24, 0, {}},
      {"rgb_lzw.tif", {"convert", "@source.ppm", "-compress", "LZW"}, PF_RGB24, 0, {}},
      {"rgb_deflate.tif", {"convert", "@source.ppm", "-compress", "Zip"}, PF_RGB24, 0, {}},
      {"rgb_jpeg.tif", {"convert", "@source.ppm", "-compress", "JPEG"}, PF_RGB24, 0, {}},
      {"rgb_strips.tif", {"tiffcp", "-c", "packbits", "-r", "2", "@rgb_none.tif"}, PF_RGB24, 0, {}},
      {"ycbcr_jpeg.tif", {"tiffcp", "-c", "jpeg", "-r", "16", "@rgb_none.tif"}, PF_RGBA32, 3, {}},
      {"rgba.tif", {"convert", "@source.ppm", "-alpha", "set", "-channel", "A", "-fx", "i/w",
                    "+channel", "-compress", "Zip"}, PF_RGBA32, 0, {}},
      {"palette8.tif", {"convert", "@source.ppm", "-type", "Palette"}, PF_PAL8, 0, {}},
      {"palette8_strips.tif", {"tiffcp", "-c", "lzw", "-r", "3", "@palette8.tif"}, PF_PAL8, 0, {}},
      {"palette4.tif", {"convert", "@source.ppm", "-colors", "12", "-type", "Palette",
                        "-compress", "RLE"}, PF_PAL4, 0, {}},
      {"grey8.tif", {"convert", "@source.ppm", "-type", "Grayscale", "-depth", "8",
                     "-compress", "Zip"}, PF_PAL8, 0, {}},
      {"grey4.tif", {"convert", "@source.ppm", "-type", "Grayscale", "-depth", "4"}, PF_PAL4, 0, {}},
      {"bilevel_black.tif", {"convert", "@source.pbm"}, PF_PAL4, 0, {}},
      {"bilevel_white.tif", {"convert", "@source.pbm", "-define", "quantum:polarity=min-is-white"},
       PF_PAL4, 0, {}},
      {"bilevel_g4.tif", {"convert", "@source.pbm", "-compress", "Group4"}, PF_PAL4, 0, {}},
      {"cmyk.tif", {"convert", "@source.ppm", "-colorspace", "CMYK"}, PF_RGBA32, 1,
       {"-colorspace", "sRGB"}},
      // Samples the strip path cannot place go through the RGBA reader whole.
      {"rgb16.tif", {"convert", "@source.ppm", "-depth", "16"}, PF_RGBA32, 1, {}},
      {"planar.tif", {"convert", "@source.ppm", "-interlace", "plane"}, PF_RGBA32, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = make(c.name, c.make);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    // Asserted because the height and width reported here are what the loaded picture is measured
    // against below.
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    ComPtr<IPixvertImage> image = load(file, c.format);
    ASSERT_TRUE(image);
    EXPECT_EQ(bitmap(image).pixelFormat, c.format);
    EXPECT_EQ(bitmap(image).header->biHeight, header.biHeight);
    EXPECT_TRUE(t::rgba_agree(t::picture_rgba(bitmap(image)), t::magick_rgba(file, c.magick),
                              header.biWidth, c.tolerance));
  }
}

TEST_F(TiffFormatTest, ProbeTakesUncompressedAndPackBitsButNotLzw) {
  REQUIRE_TOOLS();
  struct Case {
    const char* name;
    std::vector<std::string> make;
    // S_FALSE is a success code, so a refusal can only be told from S_OK by comparing the exact
    // value; SUCCEEDED would accept both.
    HRESULT probe;
  };
  const Case cases[] = {
      {"none.tif", {"convert", "@source.ppm", "-compress", "None"}, S_OK},
      {"packbits.tif", {"convert", "@source.ppm", "-compress", "RLE"}, S_OK},
      {"lzw.tif", {"convert", "@source.ppm", "-compress", "LZW"}, S_FALSE},
      {"picture.bmp", {"convert", "@source.ppm"}, S_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each file stays in the folder after its probe, and the load of lzw.tif after the loop
    // depends on that.
    EXPECT_EQ(format_->Open(make(c.name, c.make).c_str()), c.probe);
  }
  // A file that does not exist gets the same S_FALSE as one of another format, not a failure code.
  EXPECT_EQ(format_->Open(path("missing.tif").c_str()), S_FALSE);
  // The probe turns LZW files away, but a load asked of this translator reads them.
  EXPECT_TRUE(load(path("lzw.tif"), PF_RGB24));
}

// Writes a palette file of `bits` per pixel with libtiff, its rows given as bytes.
void write_palette_file(const std::string& file, int width, int bits,
                        const std::vector<std::uint16_t>& red, const std::vector<std::uint16_t>& green,
                        const std::vector<std::uint16_t>& blue, const std::vector<std::uint8_t>& row) {
  TIFF* tiff = TIFFOpen(file.c_str(), "w");
  // On failure this returns from the helper only; the calling test carries on and fails when it
  // loads the file.
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  // The picture is a single row, so `row` must hold at least one packed scanline: two pixels at 8
  // bits take 2 bytes.
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1u);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
  // libtiff takes 1 << bits entries from each array, so the bit depth must be set before this call
  // and the vectors must be that long: 256 entries for 8 bits.
  TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  // TIFFWriteScanline wants a buffer it may write to, and `row` is const.
  std::vector<std::uint8_t> copy = row;
  TIFFWriteScanline(tiff, copy.data(), 0, 0);
  // Closing writes out the pending strip and the directory; until then the file cannot be read
  // back.
  TIFFClose(tiff);
}

TEST_F(TiffFormatTest, ColourMapsOfByteValuesAreTakenAsTheyAreAndWideOnesScaled) {
  // No entry of `small` exceeds 255, so its map counts as byte values and 200 stays 200. `wide`
  // goes beyond a byte and is scaled by 255/65535: 65535 gives 255 and 32896, which is 128 x 257,
  // gives 128.
  std::vector<std::uint16_t> small(256, 0), wide(256, 0), zero(256, 0);
  small[0] = 200;
  small[1] = 17;
  wide[0] = 65535;
  wide[1] = 32896;
  // The same map serves as red and blue while green stays zero, so a mix-up of green with either
  // of the others would show.
  write_palette_file(path("small.tif"), 2, 8, small, zero, small, {0, 1});
  write_palette_file(path("wide.tif"), 2, 8, wide, zero, wide, {0, 1});
  struct Case {
    const char* name;
    BYTE first, second;
  };
  for (const Case& c : {Case{"small.tif", 200, 17}, Case{"wide.tif", 255, 128}}) {
    SCOPED_TRACE(c.name);
    ComPtr<IPixvertImage> image = load(path(c.name), PF_PAL8);
    ASSERT_TRUE(image);
    // The colour table starts directly behind the BITMAPINFOHEADER, so stepping one header forward
    // lands on entry 0.
    const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap(image).header + 1);
    EXPECT_EQ(palette[0].rgbRed, c.first);
    EXPECT_EQ(palette[0].rgbBlue, c.first);
    EXPECT_EQ(palette[1].rgbRed, c.second);
    EXPECT_EQ(palette[1].rgbGreen, 0);
  }
}

TEST_F(TiffFormatTest, BilevelRowsBecomeFourBitIndicesOverTheWholeWidth) {
  REQUIRE_TOOLS();
  const std::string file = make("white.tif", {"convert", "@source.pbm", "-define",
                                              "quantum:polarity=min-is-white"});
  ComPtr<IPixvertImage> image = load(file, PF_PAL4);
  ASSERT_TRUE(image);
  const SNorvBitMap& b = bitmap(image);
  const auto* palette = reinterpret_cast<const RGBQUAD*>(b.header + 1);
  EXPECT_EQ(palette[0].rgbRed, 255);  // with white as zero, index 0 is white
  EXPECT_EQ(palette[1].rgbRed, 0);
  // The picture is 10 pixels wide, so at one bit per pixel each source row runs into a second
  // byte; pixels 8 and 9 check that the expansion goes past the first.
  const std::size_t stride = GetImageBytesForFormat(PF_PAL4, 10);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < 10; ++x) {
      // Rows are stored bottom-up, so the top row y = 0 is the last in memory. Each byte holds two
      // pixels with the left one in the high half: x = 5 is the low half of byte 2.
      const BYTE packed = static_cast<const BYTE*>(b.bits)[(kHeight - 1 - y) * stride + x / 2];
      const int index = x % 2 == 0 ? packed >> 4 : packed & 15;
      // For example, x = 3, y = 0 gives 9 % 4 = 1, a black pixel with index 1, while x = 5, y = 0
      // gives 15 % 4 = 3, a white one with index 0.
      EXPECT_EQ(index, (x * 3 + y) % 4 < 2 ? 1 : 0) << x << "," << y;  // PBM 1 is black
    }
}

TEST_F(TiffFormatTest, DamagedFilesFailWithoutReadingPastThem) {
  REQUIRE_TOOLS();
  const std::string whole = make("whole.tif", {"convert", "@source.ppm", "-compress", "Zip"});
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // An empty file, one holding just the 8-byte TIFF header, whose directory offset then points
  // past the end, and one that stops halfway.
  for (std::size_t cut : {std::size_t{0}, std::size_t{8}, bytes.size() / 2}) {
    SCOPED_TRACE(cut);
    const std::string file = t::write_file(folder_, "cut.tif", bytes.substr(0, cut));
    ComPtr<IPixvertImage> image;
    // S_FALSE would not pass here: a damaged file has to give a real failure code, and the output
    // pointer has to stay empty.
    EXPECT_TRUE(FAILED(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr)));
    EXPECT_FALSE(image);
  }
}

// Reads back the tags of a saved file.
struct SavedTags {
  // The widths must match what TIFFGetField stores through its untyped arguments: 16 bits for
  // these tags and 32 for the rows per strip.
  std::uint16_t compression = 0, photometric = 0, samples = 0, bits = 0;
  std::uint32_t rowsPerStrip = 0;
  std::vector<std::uint16_t> red, green, blue;
};
// If the file cannot be opened the tags stay zero and the colour vectors empty, so the caller's
// comparisons fail rather than this function.
SavedTags read_tags(const std::string& file) {
  SavedTags tags;
  TIFF* tiff = TIFFOpen(file.c_str(), "r");
  if (tiff == nullptr) return tags;
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &tags.compression);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &tags.photometric);
  TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &tags.samples);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &tags.bits);
  TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &tags.rowsPerStrip);
  std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  // Relies on the photometric and bit-depth tags read above. The map has 1 << bits entries per
  // colour: 16 at 4 bits, 256 at 8.
  if (tags.photometric == PHOTOMETRIC_PALETTE && TIFFGetField(tiff, TIFFTAG_COLORMAP, &r, &g, &b)) {
    const std::size_t n = std::size_t{1} << tags.bits;
    // The arrays belong to libtiff and go away with TIFFClose, so they are copied before the file
    // is closed.
    tags.red.assign(r, r + n);
    tags.green.assign(g, g + n);
    tags.blue.assign(b, b + n);
  }
  TIFFClose(tiff);
  return tags;
}

TEST_F(TiffFormatTest, SavesPassTiffinfoAndDecodeInImageMagickAsThePicture) {
  REQUIRE_TOOLS();
  make("rgb.tif", {"convert", "@source.ppm", "-compress", "None"});
  // Alpha follows j/h, growing from top to bottom, so rows lost or swapped in a save would change
  // it.
  make("rgba.tif", {"convert", "@source.ppm", "-alpha", "set", "-channel", "A", "-fx", "j/h",
                    "+channel"});
  make("palette8.tif", {"convert", "@source.ppm", "-type", "Palette"});
  make("palette4.tif", {"convert", "@source.ppm", "-colors", "12", "-type", "Palette"});
  struct Case {
    const char* source;
    DWORD format;
    LONG choice;  // 0 none, 1 PackBits, 2 JPEG
    std::uint16_t compression, photometric, samples, bits;
    int tolerance;  // against the picture saved
  };
  const Case cases[] = {
      {"rgb.tif", PF_RGB24, 1, COMPRESSION_PACKBITS, PHOTOMETRIC_RGB, 3, 8, 0},
      {"rgb.tif", PF_RGB24, 0, COMPRESSION_NONE, PHOTOMETRIC_RGB, 3, 8, 0},
      {"rgb.tif", PF_RGB24, 2, COMPRESSION_JPEG, PHOTOMETRIC_RGB, 3, 8, 64},
      {"rgba.tif", PF_RGBA32, 1, COMPRESSION_PACKBITS, PHOTOMETRIC_RGB, 4, 8, 0},
      {"palette8.tif", PF_PAL8, 0, COMPRESSION_NONE, PHOTOMETRIC_PALETTE, 1, 8, 0},
      {"palette4.tif", PF_PAL4, 1, COMPRESSION_PACKBITS, PHOTOMETRIC_PALETTE, 1, 4, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Numbered names keep the saves apart, as several cases start from the same rgb.tif.
    const std::string saved = path("saved" + std::to_string(n++) + ".tif");
    SCOPED_TRACE(std::string(c.source) + " saved as " + saved);
    ComPtr<IPixvertImage> image = load(path(c.source), c.format);
    ASSERT_TRUE(image);
    // S_FALSE is the normal answer here, even for a choice that is taken. The choice stays on
    // format_, so each case sets its own before saving.
    ASSERT_EQ(format_->SetCompression(c.choice), S_FALSE);
    ASSERT_EQ(format_->Save4(saved.c_str(), image.get(), 0), S_OK);
    // With -D tiffinfo also reads and decompresses the image data, so a damaged strip is caught as
    // well as a bad tag.
    EXPECT_EQ(norv::test::run_tool({"tiffinfo", "-D", saved}), 0);
    const SavedTags tags = read_tags(saved);
    EXPECT_EQ(tags.compression, c.compression);
    EXPECT_EQ(tags.photometric, c.photometric);
    EXPECT_EQ(tags.samples, c.samples);
    EXPECT_EQ(tags.bits, c.bits);
    // The strip height is the same in each case, JPEG included, whose strips need a multiple of 8
    // rows.
    EXPECT_EQ(tags.rowsPerStrip, 24u);
    // ImageMagick and this translator read the saved file alike; lossless saves hold the
    // picture exactly.
    const std::vector<std::uint8_t> magick = t::magick_rgba(saved);
    ComPtr<IPixvertImage> reloaded = load(saved, c.format);
    ASSERT_TRUE(reloaded);
    // Zero tolerance even for JPEG, since both sides decode the same saved file; only the
    // comparison with the source picture below allows for coding loss.
    EXPECT_TRUE(t::rgba_agree(t::picture_rgba(bitmap(reloaded)), magick, kWidth, 0));
    EXPECT_TRUE(t::rgba_agree(magick, t::picture_rgba(bitmap(image)), kWidth, c.tolerance));
  }
}

TEST_F(TiffFormatTest, PaletteSavesScaleEntriesAndFallBackFromJpegForThatSaveOnly) {
  ComPtr<IPixvertImage> image;
  ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage, image.put_void()), S_OK);
  ASSERT_EQ(image->Create(4, 2, PF_PAL8), S_OK);
  auto* palette = reinterpret_cast<RGBQUAD*>(bitmap(image).header + 1);
  palette[1] = RGBQUAD{0, 128, 255, 255};  // blue, green, red
  ASSERT_EQ(format_->SetCompression(2), S_FALSE);
  ASSERT_EQ(format_->Save4(path("palette.tif").c_str(), image.get(), 0), S_OK);
  const SavedTags tags = read_tags(path("palette.tif"));
  EXPECT_EQ(tags.compression, COMPRESSION_PACKBITS);
  // Must hold before entry 1 is read below: the vector is empty if the file could not be opened or
  // has no palette. 256 entries also confirm 8 bits per pixel.
  ASSERT_EQ(tags.red.size(), 256u);
  // Entries are written x257, not x256: 255 becomes 65535, which every reader (this translator's
  // among them, x255/65535) takes back as 255; x256 would read back as 254.
  const struct {
    const char* what;
    std::uint16_t written, expected;
  } entries[] = {{"red 255", tags.red[1], 65535}, {"green 128", tags.green[1], 32896}, {"blue 0", tags.blue[1], 0}};
  for (const auto& e : entries) EXPECT_EQ(e.written, e.expected) << e.what;
  ComPtr<IPixvertImage> back = load(path("palette.tif"), PF_PAL8);
  ASSERT_TRUE(back);
  const auto* loaded = reinterpret_cast<const RGBQUAD*>(bitmap(back).header + 1);
  EXPECT_EQ(loaded[1].rgbRed, 255);
  EXPECT_EQ(loaded[1].rgbGreen, 128);
  EXPECT_EQ(loaded[1].rgbBlue, 0);
  // The choice made stays JPEG: the next RGB picture is written as JPEG.
  LONG choice = -1;
  // The palette save above fell back to PackBits without touching the stored choice, which is
  // still JPEG.
  EXPECT_EQ(format_->GetCompression(&choice), S_OK);
  EXPECT_EQ(choice, 2);
  ComPtr<IPixvertImage> rgb;
  ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage, rgb.put_void()), S_OK);
  ASSERT_EQ(rgb->Create(16, 16, PF_RGB24), S_OK);
  ASSERT_EQ(format_->Save4(path("rgb.tif").c_str(), rgb.get(), 0), S_OK);
  EXPECT_EQ(read_tags(path("rgb.tif")).compression, COMPRESSION_JPEG);
}

TEST_F(TiffFormatTest, CompressionChoicesAndQualityFollowTheEditFlag) {
  ComPtr<IPixvertFormatInfo> formatInfo = info();
  WORD value = 0;
  // Choice 3 is no choice of the translator: nothing changes, and the answer is still 1.
  EXPECT_EQ(formatInfo->SetCompressionValue(3), S_FALSE);
  EXPECT_EQ(formatInfo->GetCompressionValue(&value), S_OK);
  EXPECT_EQ(value, 1);  // PackBits, the default
  EXPECT_EQ(formatInfo->GetCompressionMax(&value), S_OK);
  EXPECT_EQ(value, 2);
  // With the flag at 1, the CompressionValue and CompressionMax calls stop meaning the choice of 0
  // to 2 and mean a quality of up to 100.
  ASSERT_EQ(format_->SetEditFlag(1), S_OK);
  EXPECT_EQ(formatInfo->GetCompressionMax(&value), S_OK);
  EXPECT_EQ(value, 100);
  EXPECT_EQ(formatInfo->SetCompressionValue(40), S_FALSE);
  // 101 is above the maximum and is ignored. The answer is the same S_FALSE as for 40, so only
  // reading the value back shows which one was kept.
  EXPECT_EQ(formatInfo->SetCompressionValue(101), S_FALSE);
  EXPECT_EQ(formatInfo->GetCompressionValue(&value), S_OK);
  EXPECT_EQ(value, 40);
  // SetCompression always means the choice, whatever the flag.
  EXPECT_EQ(format_->SetCompression(0), S_FALSE);
  LONG choice = -1;
  EXPECT_EQ(format_->GetCompression(&choice), S_OK);
  EXPECT_EQ(choice, 0);
  // The flag is still 1, so this reads the quality, which setting the choice to 0 left at 40.
  EXPECT_EQ(formatInfo->GetCompressionValue(&value), S_OK);
  EXPECT_EQ(value, 40);

  // Here the answer does tell the two apart: S_FALSE for a depth that is declined, S_OK for one
  // that is taken.
  EXPECT_EQ(formatInfo->SetDepth(0x10), S_FALSE);
  EXPECT_EQ(formatInfo->SetDepth(0x08), S_OK);
  ComPtr<IPixvertOptionList> list;
  ASSERT_EQ(format_->GetOptionList(list.put()), S_OK);
  // Next fills these caller-owned buffers; the longest name, "No Compression", takes 15 bytes with
  // its terminator.
  char name[16], description[128];
  LONG a = 0, b = 0, c = 0;
  const char* names[] = {"No Compression", "RLE", "Jpeg"};
  // Entries come in the order of the SetCompression choices, and the last value returned is that
  // number: 0 none, 1 RLE, 2 JPEG. The first value is 1 for JPEG alone.
  for (LONG i = 0; i < 3; ++i) {
    ASSERT_EQ(list->Next(name, description, &a, &b, &c), S_OK);
    EXPECT_STREQ(name, names[i]);
    EXPECT_EQ(a, i == 2 ? 1 : 0);
    EXPECT_EQ(b, 0x2C);
    EXPECT_EQ(c, i);
  }
  // A fourth call finds the list used up and answers S_FALSE, which is how a caller knows to stop.
  EXPECT_EQ(list->Next(name, description, &a, &b, &c), S_FALSE);
  DWORD key = 0;
  EXPECT_EQ(format_->GetFormatKey(&key), S_OK);
  EXPECT_EQ(key, 0x76744C24u);
}

}  // namespace
