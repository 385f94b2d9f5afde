// The BMP translator against files made by ImageMagick and by hand, against the foundation's
// own BMP reader, and its saves against both.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "pixvert/formats/bmp/bmp_format.h"
#include "foundation/dib.h"
#include "norv/test_support.h"
#include "support/memory_source.h"
#include "support/picture_pixels.h"
#include "support/server_registration.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

// The run-length rows further down store the width in a single count byte, so it may not exceed
// 255.
constexpr int kWidth = t::kPatternWidth, kHeight = t::kPatternHeight;

// A BMP file with a 40-byte information header; the bits follow the colour table.
std::string bmp_file(int bits, int width, int height, std::uint32_t compression,
                     const std::vector<RGBQUAD>& palette, const std::string& pixels) {
  std::string out;
  // Appends the low bytes of a number, lowest first: 54 in 4 bytes becomes 0x36, 0, 0, 0.
  const auto put = [&out](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  // The pixels follow the table directly: 16 colours give 54 + 4 * 16 = 118, no colours give 54.
  const std::uint32_t offset = 54 + 4 * static_cast<std::uint32_t>(palette.size());
  out += "BM";
  put(offset + static_cast<std::uint32_t>(pixels.size()), 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(height), 4);
  put(1, 2);
  put(static_cast<std::uint32_t>(bits), 2);
  put(compression, 4);
  // The image size may be 0 for uncompressed pixels, but run-length data has no length that
  // follows from width and height, so there it is filled in.
  put(compression != 0 ? static_cast<std::uint32_t>(pixels.size()) : 0, 4);
  // A colour count of 0 stands for the full table of the depth, so the palette passed in must have
  // 2^bits entries for depths up to 8.
  for (int i = 0; i < 4; ++i) put(0, 4);  // resolution and colour counts
  for (const RGBQUAD& c : palette) out += {char(c.rgbBlue), char(c.rgbGreen), char(c.rgbRed), char(c.rgbReserved)};
  return out + pixels;
}

// A file that cannot be opened gives an empty string.
std::string read_all(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Blue rises, green falls and red steps by 7, so the channels differ and a swap would show. With
// 16 entries, entry 1 is blue 17, green 238, red 7. Needs at least 2 entries because of the
// division; red wraps past 255 from entry 37 on.
std::vector<RGBQUAD> grey_palette(int entries) {
  std::vector<RGBQUAD> palette;
  for (int k = 0; k < entries; ++k) {
    const auto v = static_cast<BYTE>(k * 255 / (entries - 1));
    palette.push_back(RGBQUAD{v, BYTE(255 - v), BYTE(k * 7), 0});
  }
  return palette;
}

// The foundation's reading of a file as top-down RGBA bytes; empty when it refuses the file.
std::vector<std::uint8_t> foundation_rgba(const std::string& file) {
  Dib dib;
  if (dib.ReadBMPFile(file.c_str()) != 0) return {};
  std::vector<std::uint8_t> out;
  const int bits = dib.GetBitCount();
  const RGBQUAD* table = dib.GetColourTable();
  for (int y = 0; y < dib.Rows(); ++y) {
    const std::uint8_t* row = dib.Row(y);
    for (int x = 0; x < dib.GetWidth(); ++x) {
      RGBQUAD c{};
      switch (bits) {
        // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 5.
        case 1: c = table[(row[x / 8] >> (7 - x % 8)) & 1]; break;
        // Two pixels to a byte, the even one in the high half.
        case 4: c = table[x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15]; break;
        case 8: c = table[row[x]]; break;
        case 16: {
          const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
          // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 255
          // and not 248, and 0 stays 0.
          const auto wide = [](unsigned five) { return static_cast<BYTE>((five << 3) | (five >> 2)); };
          // Blue is in the lowest five bits, then green, then red; the top bit is ignored.
          c = RGBQUAD{wide(v & 31), wide((v >> 5) & 31), wide((v >> 10) & 31), 0};
          break;
        }
        case 24: c = RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0}; break;
        case 32: c = RGBQUAD{row[4 * x], row[4 * x + 1], row[4 * x + 2], 0}; break;
        // An unknown depth counts as refused, and the empty result cannot match a picture.
        default: return {};
      }
      // Alpha is 255 for every pixel, also for 32-bit files whose fourth byte is dropped here, so
      // the picture compared with this has to go through opaque() if its alpha may differ.
      out.insert(out.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue, 255});
    }
  }
  return out;
}

// Sets every fourth byte to 255, which leaves only the colours to compare.
std::vector<std::uint8_t> opaque(std::vector<std::uint8_t> rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

// Runs the translator through its COM class. The fixture provides the translator as format_, a
// folder for the files, and load, which loads a file in a given format and checks the result; the
// helpers here put files into that folder or make empty pictures to save.
class BmpFormatTest : public t::TranslatorFixture {
 protected:
  BmpFormatTest() : TranslatorFixture(CLSID_BmpFormat, "bmp") {}

  std::string write(const std::string& name, const std::string& bytes) {
    return t::write_file(folder_, name, bytes);
  }
  // Runs convert with file names taken from the test folder: an argument starting with @ becomes a
  // path there. The output may carry a format in front, so BMP3:rgb24.bmp is passed on as BMP3:
  // and the full path, while the plain path is returned. The output goes last, where convert
  // expects it.
  std::string magick(const std::string& out, std::vector<std::string> argv) {
    argv.insert(argv.begin(), "convert");
    for (std::string& a : argv)
      if (a.starts_with("@")) a = path(a.substr(1));
    argv.push_back(out.find(':') == std::string::npos ? path(out) : out.substr(0, out.find(':') + 1) + path(out.substr(out.find(':') + 1)));
    // A failed run is recorded but the path is still returned, so the test goes on and may report
    // more failures after this one.
    EXPECT_EQ(norv::test::run_tool(argv), 0) << "making " << out;
    return path(out.substr(out.find(':') + 1));
  }

  // The pixels are for the caller to fill in; a palette picture also needs its colours set, in the
  // table right behind its header.
  ComPtr<IPixvertImage> new_picture(LONG width, LONG height, DWORD format) {
    ComPtr<IPixvertImage> image;
    EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage,
                               image.put_void()),
              S_OK);
    EXPECT_EQ(image->Create(width, height, format), S_OK);
    return image;
  }
};

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself; inside a helper it would only leave the helper.
#define REQUIRE_MAGICK() \
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed"

TEST_F(BmpFormatTest, LoadsAsImageMagickAndTheFoundationReaderDo) {
  REQUIRE_MAGICK();
  // The BMP3 prefix makes ImageMagick write the 40-byte header, the one these tests expect the
  // translator to take.
  const std::string rgb = read_all(magick("BMP3:rgb24.bmp", {"@source.ppm"}));
  // The same 24-bit file with its rows stored from the top.
  std::string topDown = rgb;
  const std::size_t rowBytes = (kWidth * 3 + 3) / 4 * 4;
  const std::int32_t negative = -kHeight;
  // The height lies at 14 + 8 = 22. A negative height tells that the top row is stored first, and
  // the loop below reverses the rows to fit, so the picture shown is the same.
  std::memcpy(topDown.data() + 22, &negative, 4);
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(topDown.data() + 54 + y * rowBytes, rgb.data() + 54 + (kHeight - 1 - y) * rowBytes, rowBytes);
  std::string rows16, rows32, rle4;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The mask keeps the unused top bit of the 16-bit pixel clear.
      const unsigned v = (x * 2311u + y * 977u) & 0x7FFF;
      rows16 += {char(v & 0xFF), char(v >> 8)};
      // The fourth byte is neither 0 nor 255, so readers that treat it differently would disagree
      // on alpha; the comparison below sets alpha to 255 on both sides.
      rows32 += {char(x * 19), char(y * 37), char(x * y), char(200)};
    }
    // Fills the row up to a multiple of 4: an odd width needs 2 bytes, an even one none.
    rows16.append((4 - (kWidth * 2) % 4) % 4, '\0');
    // The run alternates the two halves of 0x1F, so pixels are 1, 15, 1, 15 and so on. No end mark
    // follows the last row.
    rle4 += {char(kWidth), char(0x1F), 0, 0};  // a run of the row, then the end of the line
  }
  struct Case {
    const char* name;
    std::string bytes;  // empty: made by ImageMagick below
    // The format GetInfo reports for the file. 1-bit files and run-length 4-bit files come as one
    // byte per pixel, while uncompressed 4-bit files keep two pixels to a byte.
    DWORD format;
    bool foundation;  // the foundation reader takes uncompressed files only
  };
  const Case cases[] = {
      {"rgb24.bmp", rgb, PF_RGB24, true},
      {"topdown.bmp", topDown, PF_RGB24, true},
      {"palette8.bmp", read_all(magick("BMP3:palette8.bmp", {"@source.ppm", "-type", "Palette", "-compress", "None"})), PF_PAL8, true},
      {"rle8.bmp", read_all(magick("BMP3:rle8.bmp", {"@source.ppm", "-type", "Palette", "-compress", "RLE"})), PF_PAL8, false},
      {"palette4.bmp", read_all(magick("BMP3:palette4.bmp", {"@source.ppm", "-colors", "12", "-type", "Palette"})), PF_PAL4, true},
      {"bilevel.bmp", read_all(magick("BMP3:bilevel.bmp", {"@source.pbm", "-type", "bilevel"})), PF_PAL8, true},
      {"rgb16.bmp", bmp_file(16, kWidth, kHeight, 0, {}, rows16), PF_RGB555, true},
      {"rgb32.bmp", bmp_file(32, kWidth, kHeight, 0, {}, rows32), PF_RGBA32, true},
      {"rle4.bmp", bmp_file(4, kWidth, kHeight, 2, grey_palette(16), rle4), PF_PAL8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write(c.name, c.bytes);
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), nullptr, &format), S_OK);
    EXPECT_EQ(format, c.format);
    ComPtr<IPixvertImage> image = load(file, c.format);
    ASSERT_TRUE(image);
    // The picture is bottom-up even when the file was stored from the top, so callers need to
    // handle only one order.
    EXPECT_GT(bitmap(image).header->biHeight, 0);
    const std::vector<std::uint8_t> ours = opaque(t::picture_rgba(bitmap(image)));
    // The tolerance is 0: every colour has to be exactly the one ImageMagick reads.
    EXPECT_TRUE(t::rgba_agree(ours, opaque(t::magick_rgba(file)), kWidth, 0));
    if (c.foundation) {
      EXPECT_TRUE(t::rgba_agree(ours, foundation_rgba(file), kWidth, 0));
    }
  }
}

TEST_F(BmpFormatTest, RunLengthDataAreDecodedAndKeptInsideThePicture) {
  struct Case {
    const char* what;
    int bits, width, height;
    // A literal is padded to an even number of bytes, not pixels. Three 4-bit pixels take 2 bytes
    // and no pad; five take 3 bytes, so a zero follows before the next code. In the delta case the
    // position is column 1 after the first run; moving 3 right and 1 up puts the 6 into column 4
    // of the second row.
    std::vector<std::uint8_t> data;
    // Pixels past the end of a row are dropped and do not run on into the next one: the literal 1,
    // 2, 3, 4 in a row of two keeps 1, 2, and the 9 after it goes nowhere. A literal cut short
    // keeps the pixels that are there.
    std::vector<std::vector<std::uint8_t>> rows;  // from the bottom row up
  };
  const Case cases[] = {
      {"runs and line ends", 8, 4, 2, {3, 0x41, 0, 0, 2, 0x42, 0, 1}, {{0x41, 0x41, 0x41, 0}, {0x42, 0x42, 0, 0}}},
      {"nothing after the end", 8, 3, 1, {2, 7, 0, 1, 2, 9}, {{7, 7, 0}}},
      {"delta", 8, 6, 2, {1, 5, 0, 2, 3, 1, 1, 6, 0, 1}, {{5, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 6, 0}}},
      {"odd literal and its pad", 8, 6, 1, {0, 5, 1, 2, 3, 4, 5, 0, 1, 9, 0, 1}, {{1, 2, 3, 4, 5, 9}}},
      {"run past the row's end", 8, 4, 1, {10, 7, 0, 1}, {{7, 7, 7, 7}}},
      {"literal past the row's end", 8, 2, 2, {0, 4, 1, 2, 3, 4, 1, 9}, {{1, 2}, {0, 0}}},
      {"delta past the last row", 8, 2, 2, {0, 2, 0, 5, 1, 9}, {{0, 0}, {0, 0}}},
      {"more lines than rows", 8, 1, 2, {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4}, {{1}, {2}}},
      {"literal longer than the data", 8, 4, 1, {0, 8, 1, 2}, {{1, 2, 0, 0}}},
      {"4-bit run", 4, 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
      {"4-bit literal of two bytes", 4, 4, 1, {0, 3, 0x12, 0x30, 1, 0x40, 0, 1}, {{1, 2, 3, 4}}},
      {"4-bit literal of three bytes", 4, 6, 1, {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x60, 0, 1}, {{1, 2, 3, 4, 5, 6}}},
      {"4-bit run past the row's end", 4, 3, 1, {9, 0x12, 0, 1}, {{1, 2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compression 1 goes with 8 bits and 2 with 4 bits; the other pairings are not valid.
    const std::string file = write("rle.bmp", bmp_file(c.bits, c.width, c.height, c.bits == 8 ? 1 : 2,
                                                       grey_palette(1 << c.bits),
                                                       std::string(c.data.begin(), c.data.end())));
    ComPtr<IPixvertImage> image = load(file, PF_PAL8);
    ASSERT_TRUE(image);
    const std::size_t pitch = GetImageBytesForFormat(PF_PAL8, c.width);
    // Row 0 in memory is the bottom row, the order in which the expected rows are listed. Only the
    // pixels are compared, not the padding behind them.
    const auto* bits = static_cast<const std::uint8_t*>(bitmap(image).bits);
    for (int y = 0; y < c.height; ++y)
      EXPECT_EQ(std::vector<std::uint8_t>(bits + y * pitch, bits + y * pitch + c.width), c.rows[y]) << "row " << y;
  }
}

TEST_F(BmpFormatTest, OneBitFilesKeepTheirOwnTwoColours) {
  // The entries are written blue, green, red, so the first is red and the second blue. A reader
  // that assumed black and white for 1-bit files would fail here.
  const std::vector<RGBQUAD> redAndBlue{{0, 0, 255, 0}, {255, 0, 0, 0}};
  // 0xA0 starts with the bits 1, 0, 1, which gives blue, red, blue. The length is passed because
  // the zero bytes would otherwise end the string.
  const std::string file = write("two.bmp", bmp_file(1, 3, 1, 0, redAndBlue, std::string("\xA0\0\0\0", 4)));
  ComPtr<IPixvertImage> image = load(file, PF_PAL8);
  ASSERT_TRUE(image);
  const std::vector<std::uint8_t> expected{0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255};
  EXPECT_TRUE(t::rgba_agree(t::picture_rgba(bitmap(image)), expected, 3, 0));
}

// One rule for a file cut short, at every depth and in both encodings, read from a file and
// from memory alike: a cut inside the headers fails; any later cut loads, with the rows the
// file holds whole as they are and the rows it never reaches cleared.
TEST_F(BmpFormatTest, CutFilesFollowOneRuleAtEveryDepth) {
  constexpr int kW = 5, kH = 4;
  struct Depth {
    const char* what;
    int bits;
    std::uint32_t compression;
    // Five pixels padded to 4 bytes: 15 becomes 16 at 24 bits, 10 becomes 12 at 16 bits. A
    // run-length row is always 4 bytes here, 2 for the run and 2 for the end of the line.
    std::size_t storedRow;  // bytes of one stored row
  };
  const Depth depths[] = {
      {"1-bit", 1, 0, 4}, {"4-bit", 4, 0, 4}, {"8-bit", 8, 0, 8}, {"16-bit", 16, 0, 12},
      {"24-bit", 24, 0, 16}, {"32-bit", 32, 0, 20}, {"RLE8", 8, 1, 4}, {"RLE4", 4, 2, 4},
  };
  for (const Depth& d : depths) {
    // Row r holds the value r + 1 in every pixel byte; run-length rows are one run and an end
    // of line, so every encoding stores each row in a stretch of its own.
    std::string pixels;
    // At 1 bit all pixels are 1, so a stored row differs from a cleared one, which shows colour 0.
    for (int r = 0; r < kH; ++r) {
      if (d.compression != 0)
        pixels += {char(kW), char(d.bits == 4 ? 0x11 * (r + 1) : r + 1), 0, 0};
      else
        pixels += std::string(d.storedRow, char(d.bits == 1 ? 0xFF : 0x11 * (r + 1)));
    }
    const std::vector<RGBQUAD> palette = d.bits <= 8 ? grey_palette(1 << d.bits) : std::vector<RGBQUAD>{};
    const std::string whole = bmp_file(d.bits, kW, kH, d.compression, palette, pixels);
    const std::size_t offset = whole.size() - pixels.size();
    // Everything is loaded as 32-bit colour so that one comparison serves all depths. The whole
    // file gives the rows that the cut ones are measured against.
    ComPtr<IPixvertImage> reference = load(write("whole.bmp", whole), PF_RGBA32);
    ASSERT_TRUE(reference) << d.what;
    const std::vector<std::uint8_t> full = t::picture_rgba(bitmap(reference));
    const std::size_t rowRgba = std::size_t{4} * kW;
    // A cleared pixel is black, or in a palette file the colour of entry 0.
    const std::vector<std::uint8_t> cleared =
        palette.empty() ? std::vector<std::uint8_t>{0, 0, 0}
                        : std::vector<std::uint8_t>{palette[0].rgbRed, palette[0].rgbGreen, palette[0].rgbBlue};
    struct Cut {
      const char* what;
      std::size_t size;
    };
    // The headers take 54 bytes, so 40 is the one size that must fail. A file that ends right at
    // the pixel offset still loads, with every row cleared.
    const Cut cuts[] = {{"inside the headers", 40},        {"before the pixels", offset},
                        {"inside the first row", offset + 1}, {"after two rows", offset + 2 * d.storedRow},
                        {"one byte short", whole.size() - 1}};
    for (const Cut& cut : cuts) {
      std::string bytes = whole.substr(0, cut.size);
      const std::string file = write("cut.bmp", bytes);
      // A new translator for each cut, since it is given a memory source; format_ goes on reading
      // from the file.
      ComPtr<IPixvertFormat4> fromMemory = make_format();
      fromMemory->SetStream(t::memory_source(bytes).get());
      for (IPixvertFormat4* format : {format_.get(), fromMemory.get()}) {
        SCOPED_TRACE(std::string(d.what) + ", cut " + cut.what + (format == format_.get() ? ", file" : ", memory"));
        ComPtr<IPixvertImage> image;
        const HRESULT hr = format->Load4(file.c_str(), PF_RGBA32, reinterpret_cast<IPixvertImage2**>(image.put()), nullptr);
        if (cut.size < 54) {
          EXPECT_EQ(hr, E_FAIL);
          // A failed load must not hand out a picture, not even an empty one.
          EXPECT_FALSE(image);
          continue;
        }
        ASSERT_EQ(hr, S_OK);
        const std::vector<std::uint8_t> rgba = t::picture_rgba(bitmap(image));
        ASSERT_EQ(rgba.size(), full.size());
        const std::size_t stored = cut.size > offset ? cut.size - offset : 0;
        for (int r = 0; r < kH; ++r) {  // file row r is picture row kH - 1 - r from the top
          const std::size_t at = rowRgba * static_cast<std::size_t>(kH - 1 - r);
          const std::vector<std::uint8_t> row(rgba.begin() + at, rgba.begin() + at + rowRgba);
          // With 16-byte rows cut after two, 32 bytes are stored: rows 0 and 1 end at 16 and 32
          // and must be whole, rows 2 and 3 start at 32 and 48 and must be cleared. A row stored
          // in part meets neither condition and its contents are left open.
          if ((r + 1) * d.storedRow <= stored) {
            EXPECT_EQ(row, std::vector<std::uint8_t>(full.begin() + at, full.begin() + at + rowRgba)) << "row " << r;
          } else if (r * d.storedRow >= stored) {
            // Only the three colour bytes are compared; the alpha of a cleared pixel is not laid
            // down here.
            for (std::size_t i = 0; i < row.size(); i += 4)
              EXPECT_EQ((std::vector<std::uint8_t>{row[i], row[i + 1], row[i + 2]}), cleared) << "row " << r;
          }
        }
      }
    }
  }
}

TEST_F(BmpFormatTest, LaterHeaderVersionsAndOtherFilesAreNotTaken) {
  REQUIRE_MAGICK();
  // Without the BMP3 prefix ImageMagick writes its 124-byte header.
  const std::string v5 = magick("v5.bmp", {"@source.ppm"});
  struct Case {
    const char* what;
    std::string file;
    // Open and GetInfo answer separately. A file without the BM mark is turned down by Open alone,
    // as GetInfo still reads its header, so a caller who wants to know whether a file is a BMP has
    // to ask Open.
    HRESULT probe, info;
  };
  const Case cases[] = {
      {"40-byte header", write("ok.bmp", bmp_file(24, 1, 1, 0, {}, std::string(4, '\0'))), S_OK, S_OK},
      {"124-byte header", v5, S_FALSE, E_FAIL},
      {"not BM", write("no.bmp", "XM" + bmp_file(24, 1, 1, 0, {}, std::string(4, '\0')).substr(2)), S_FALSE, S_OK},
      {"shorter than a header", write("short.bmp", "BM1234"), S_FALSE, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // S_FALSE is a success code, so only an exact comparison tells a refused file from an accepted
    // one.
    EXPECT_EQ(format_->Open(c.file.c_str()), c.probe);
    BITMAPINFOHEADER header{};
    EXPECT_EQ(format_->GetInfo(c.file.c_str(), &header, nullptr), c.info);
  }
  load(v5, PF_RGB24, E_FAIL);
  // Bit counts the files do not use: reported as format 0, and not loaded.
  const std::string odd = write("odd.bmp", bmp_file(2, 4, 1, 0, grey_palette(4), std::string(4, '\0')));
  // Starts at 1 so that the 0 checked below must have been set by the call.
  DWORD format = 1;
  EXPECT_EQ(format_->GetInfo(odd.c_str(), nullptr, &format), S_OK);
  EXPECT_EQ(format, 0u);
  load(odd, PF_RGB24, E_FAIL);
}

TEST_F(BmpFormatTest, EightBitFilesLoadAsKeyPlanesOfTheirIndices) {
  const std::string file = write("key.bmp", bmp_file(8, 3, 1, 0, grey_palette(256), std::string("\x05\x80\xFF\0", 4)));
  // As a key plane the stored bytes are the values themselves; the colours in the palette play no
  // part.
  ComPtr<IPixvertImage> image = load(file, PF_KEY8);
  ASSERT_TRUE(image);
  EXPECT_EQ(bitmap(image).pixelFormat, PF_KEY8);
  const auto* bits = static_cast<const std::uint8_t*>(bitmap(image).bits);
  EXPECT_EQ(std::vector<std::uint8_t>(bits, bits + 3), (std::vector<std::uint8_t>{5, 0x80, 0xFF}));
}

TEST_F(BmpFormatTest, SavesKeepThePicturesDepthUncompressedAndReadBackEverywhere) {
  REQUIRE_MAGICK();
  // Loading a run-length 8-bit file and a 4-bit file first must not decide later saves.
  load(magick("BMP3:rle8.bmp", {"@source.ppm", "-type", "Palette", "-compress", "RLE"}), PF_PAL8);
  const std::string four = magick("BMP3:palette4.bmp", {"@source.ppm", "-colors", "12", "-type", "Palette"});
  struct Case {
    const char* what;
    ComPtr<IPixvertImage> picture;
    WORD bits;
    // The padded size of a stored row: 9 pixels at 4 bits take 5 bytes and become 8, and 5 pixels
    // at 16 bits take 10 and become 12.
    std::uint32_t rowBytes;
  };
  ComPtr<IPixvertImage> nine = new_picture(9, 3, PF_PAL4);
  auto* palette = reinterpret_cast<RGBQUAD*>(bitmap(nine).header + 1);
  for (int k = 0; k < 16; ++k) palette[k] = RGBQUAD{BYTE(k * 16), BYTE(255 - k * 16), BYTE(k * 3), 255};
  // Fills the padding too; the values wrap at 256.
  for (int i = 0; i < 3 * 8; ++i) static_cast<BYTE*>(bitmap(nine).bits)[i] = BYTE(i * 0x13);
  ComPtr<IPixvertImage> sixteen = new_picture(5, 2, PF_RGB555);
  // Clearing the top bit of every byte keeps bit 15 of each 16-bit pixel at 0.
  for (int i = 0; i < 2 * 12; ++i) static_cast<BYTE*>(bitmap(sixteen).bits)[i] = BYTE(i * 29 & 0x7F);
  ComPtr<IPixvertImage> wide = new_picture(3, 2, PF_RGBA32);
  // The fourth byte of each pixel varies as well, which puts the alpha to the test in the last
  // comparison.
  for (int i = 0; i < 2 * 12; ++i) static_cast<BYTE*>(bitmap(wide).bits)[i] = BYTE(i * 41);
  const Case cases[] = {
      {"24-bit", load(magick("BMP3:rgb.bmp", {"@source.ppm"}), PF_RGB24), 24, 40},
      {"8-bit from run-length data", load(path("rle8.bmp"), PF_PAL8), 8, 16},
      {"4-bit", load(four, PF_PAL4), 4, 8},
      {"4-bit, 9 pixels wide", nine, 4, 8},
      {"16-bit", sixteen, 16, 12},
      {"32-bit", wide, 32, 12},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.picture);
    const std::string saved = path("saved" + std::to_string(n++) + ".bmp");
    ASSERT_EQ(format_->Save4(saved.c_str(), c.picture.get(), 0), S_OK);
    const std::string bytes = read_all(saved);
    ASSERT_GE(bytes.size(), 54u);
    BITMAPINFOHEADER header{};
    // Copied out because offset 14 is not aligned for the header's 4-byte fields.
    std::memcpy(&header, bytes.data() + 14, sizeof header);
    EXPECT_EQ(header.biBitCount, c.bits);
    EXPECT_EQ(header.biCompression, 0u);
    // The table always has its full size, 64 bytes at 4 bits, even if the picture uses only 12
    // colours.
    const std::uint32_t tableBytes = c.bits <= 8 ? 4u << c.bits : 0;
    // An exact size: nothing may follow the rows, and each row has its padding.
    EXPECT_EQ(bytes.size(), 54 + tableBytes + c.rowBytes * std::abs(header.biHeight));
    const std::vector<std::uint8_t> ours = opaque(t::picture_rgba(bitmap(c.picture)));
    EXPECT_TRUE(t::rgba_agree(opaque(t::magick_rgba(saved)), ours, header.biWidth, 0));
    EXPECT_TRUE(t::rgba_agree(foundation_rgba(saved), ours, header.biWidth, 0));
    ComPtr<IPixvertImage> again = load(saved, bitmap(c.picture).pixelFormat);
    ASSERT_TRUE(again);
    // Compared without opaque(), so the alpha of the 32-bit picture has to survive saving and
    // loading too.
    EXPECT_EQ(t::picture_rgba(bitmap(again)), t::picture_rgba(bitmap(c.picture)));
  }
}

// A picture a BMP can hold but the save's row conversion cannot (more than 32,767 rows) is
// refused before anything is written: the file it was to replace stays as it was.
TEST_F(BmpFormatTest, TooTallPictureIsRefusedBeforeTheOldFileIsTouched) {
  const std::string old = write("old.bmp", bmp_file(24, 1, 1, 0, {}, std::string(4, '\x7F')));
  const std::string before = read_all(old);
  ComPtr<IPixvertImage2> tall;
  // QueryInterface takes a reference of its own, which keeps the picture alive after the temporary
  // pointer is gone.
  ASSERT_EQ(new_picture(1, 32768, PF_RGB24)->QueryInterface(IID_IPixvertImage2, tall.put_void()), S_OK);
  EXPECT_EQ(format_->Save4(old.c_str(), tall.get(), 0), E_INVALIDARG);
  EXPECT_EQ(read_all(old), before);
  ComPtr<IPixvertImage2> tallest;
  // 32,767 rows is the highest count accepted, so the two calls pin the limit from both sides.
  ASSERT_EQ(new_picture(1, 32767, PF_RGB24)->QueryInterface(IID_IPixvertImage2, tallest.put_void()), S_OK);
  EXPECT_EQ(format_->Save4(old.c_str(), tallest.get(), 0), S_OK);
}

// A large save, one row at a time, is the picture's rows as they lie in memory with the
// padding after each row zeroed (whatever the picture's own padding holds), in the order the
// picture keeps them, at 24, 8 and 4 bits.
TEST_F(BmpFormatTest, LargeSavesAreThePicturesRowsWithZeroedPadding) {
  // An odd width that leaves padding at all three depths: 6003 bytes become 6004, 2001 become 2004
  // and 1001 become 1004.
  constexpr LONG kLargeWidth = 2001, kLargeHeight = 1503;
  struct Case {
    DWORD format;
    int bits;
    std::uint32_t pixelBytes;  // of the row, before its padding
  };
  for (const Case& c : {Case{PF_RGB24, 24, kLargeWidth * 3}, Case{PF_PAL8, 8, kLargeWidth},
                        Case{PF_PAL4, 4, (kLargeWidth + 1) / 2}}) {
    SCOPED_TRACE(c.bits);
    ComPtr<IPixvertImage> picture = new_picture(kLargeWidth, kLargeHeight, c.format);
    const SNorvBitMap& record = bitmap(picture);
    std::vector<RGBQUAD> palette;
    if (c.bits <= 8) {
      palette = grey_palette(1 << c.bits);
      // The colour table lies right behind the header and has room for the full palette of the
      // format.
      std::memcpy(record.header + 1, palette.data(), palette.size() * sizeof(RGBQUAD));
    }
    const std::uint32_t stride = (c.pixelBytes + 3) & ~3u;
    auto* bits = static_cast<std::uint8_t*>(record.bits);
    std::string rows(static_cast<std::size_t>(stride) * kLargeHeight, '\0');
    for (LONG y = 0; y < kLargeHeight; ++y)
      for (std::uint32_t x = 0; x < stride; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * stride + x;
        // Depends on both column and row, so rows written twice, left out or in the wrong order
        // change the result.
        const auto value = static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y >> 5)) & 0xFF);
        // At 4 bits the last pixel byte is only half used. Its low half counts as pixel data here
        // and is expected in the file unchanged; only whole padding bytes become zero.
        bits[at] = x < c.pixelBytes ? value : 0xA5;  // padding that must not reach the file
        if (x < c.pixelBytes) rows[at] = static_cast<char>(value);
      }
    const std::string saved = path("large" + std::to_string(c.bits) + ".bmp");
    ASSERT_EQ(format_->Save4(saved.c_str(), picture.get(), 0), S_OK);
    // The whole file is compared, headers included, so the save must also fill in the file size,
    // leave the image size at 0 and write zero for resolution and colour counts. A mismatch
    // reports just false instead of printing up to 9 MB.
    EXPECT_TRUE(read_all(saved) == bmp_file(c.bits, kLargeWidth, kLargeHeight, 0, palette, rows));
  }
}

}  // namespace
