// The PCX translator against files made by netpbm and ImageMagick, its saves against what
// netpbm, ImageMagick and PIL decode, and hand-made files for the corners no tool writes.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/pcx/pcx_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/stopping_progress.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

constexpr int kWidth = t::kPatternWidth;

class PcxFormatTest : public t::TranslatorFixture {
 protected:
  PcxFormatTest() : TranslatorFixture(CLSID_PcxFormat, "pcx") {}
};

bool have_tools() {
  return norv::test::have_tool("convert") && norv::test::have_tool("ppmtopcx") && norv::test::have_tool("pcxtoppm");
}

#define REQUIRE_TOOLS() \
  if (!have_tools()) GTEST_SKIP() << "ImageMagick and netpbm are needed"

// A palette picture whose rows are `rows` (top first), with index k coloured (k, 255 - k, k / 2).
ComPtr<IPixvertImage> palette_picture(const std::vector<std::vector<BYTE>>& rows) {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage, image.put_void()), S_OK);
  const auto width = static_cast<LONG>(rows.front().size());
  const auto height = static_cast<LONG>(rows.size());
  EXPECT_EQ(image->Create(width, height, PF_PAL8), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  auto* palette = reinterpret_cast<RGBQUAD*>(bitmap->header + 1);
  for (int k = 0; k < 256; ++k)
    palette[k] = RGBQUAD{static_cast<BYTE>(k / 2), static_cast<BYTE>(255 - k), static_cast<BYTE>(k), 255};
  const std::size_t pitch = GetImageBytesForFormat(PF_PAL8, width);
  for (LONG y = 0; y < height; ++y)
    std::copy(rows[static_cast<std::size_t>(y)].begin(), rows[static_cast<std::size_t>(y)].end(),
              static_cast<BYTE*>(bitmap->bits) + static_cast<std::size_t>(height - 1 - y) * pitch);
  return image;
}

// A hand-made file: the header, then the coded body and whatever follows it.
std::string pcx_file(const PcxHeader& header, const std::vector<std::uint8_t>& body) {
  const auto bytes = pcx_header_bytes(header);
  std::string file(bytes.begin(), bytes.end());
  file.append(body.begin(), body.end());
  return file;
}

PcxHeader header_of(std::uint8_t bits, std::uint8_t planes, std::uint16_t width, std::uint16_t height,
                    std::uint16_t bytesPerLine) {
  PcxHeader header{};
  header.manufacturer = kPcxManufacturer;
  header.version = 5;
  header.encoding = kPcxRunLengthEncoding;
  header.bitsPerPixel = bits;
  header.planes = planes;
  header.xMax = static_cast<std::uint16_t>(width - 1);
  header.yMax = static_cast<std::uint16_t>(height - 1);
  header.bytesPerLine = bytesPerLine;
  return header;
}

TEST_F(PcxFormatTest, LoadsWhatNetpbmAndImageMagickWriteAsTheyDecodeIt) {
  REQUIRE_TOOLS();
  make("few.ppm", {"convert", "@source.ppm", "-colors", "12"}, false);
  struct Case {
    const char* name;
    std::vector<std::string> make;
    bool toStdout;
    DWORD format;
    // ImageMagick does not follow the colour table of a 1-bit file (netpbm's black index 0
    // comes out white); netpbm and this translator do.
    bool magickFollowsTable;
  };
  const Case cases[] = {
      {"netpbm8.pcx", {"ppmtopcx", "-8bit", "@source.ppm"}, true, PF_PAL8, true},
      {"netpbm24.pcx", {"ppmtopcx", "-24bit", "@source.ppm"}, true, PF_RGB24, true},
      {"netpbm_planes.pcx", {"ppmtopcx", "-planes", "4", "@few.ppm"}, true, PF_PAL8, true},
      {"netpbm_bilevel.pcx", {"ppmtopcx", "@source.pbm"}, true, PF_PAL4, false},
      {"magick24.pcx", {"convert", "@source.ppm"}, false, PF_RGB24, true},
      {"magick8.pcx", {"convert", "@source.ppm", "-type", "Palette"}, false, PF_PAL8, true},
      // ImageMagick writes black and white as full colour.
      {"magick_bilevel.pcx", {"convert", "@source.pbm"}, false, PF_RGB24, true},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = make(c.name, c.make, c.toStdout);
    EXPECT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    ComPtr<IPixvertImage> image = load(file, c.format);
    ASSERT_TRUE(image);
    EXPECT_EQ(bitmap(image).pixelFormat, c.format);
    const std::vector<std::uint8_t> ours = t::picture_rgba(bitmap(image));
    EXPECT_TRUE(t::rgba_agree(ours, netpbm_rgba("pcxtoppm", file), header.biWidth, 0));
    if (c.magickFollowsTable) {
      EXPECT_TRUE(t::rgba_agree(ours, t::magick_rgba(file), header.biWidth, 0));
    }
  }
}

TEST_F(PcxFormatTest, SavesDecodeAlikeInNetpbmImageMagickAndPil) {
  REQUIRE_TOOLS();
  const std::string source = make("source24.pcx", {"ppmtopcx", "-24bit", "@source.ppm"}, true);
  ComPtr<IPixvertImage> picture = load(source, PF_RGB24);
  ASSERT_TRUE(picture);
  const std::vector<std::uint8_t> original = t::picture_rgba(bitmap(picture));
  for (LONG depth : {LONG{0x08}, LONG{0x20}}) {
    SCOPED_TRACE(depth);
    const std::string file = path(depth == 0x08 ? "ours8.pcx" : "ours24.pcx");
    ASSERT_EQ(save_picture(file, picture.get(), depth), S_OK);
    ComPtr<IPixvertImage> back = load(file, PF_RGB24);
    ASSERT_TRUE(back);
    const std::vector<std::uint8_t> ours = t::picture_rgba(bitmap(back));
    if (depth == 0x20) {
      EXPECT_TRUE(t::rgba_agree(ours, original, kWidth, 0));
    }
    EXPECT_TRUE(t::rgba_agree(ours, netpbm_rgba("pcxtoppm", file), kWidth, 0));
    EXPECT_TRUE(t::rgba_agree(ours, t::magick_rgba(file), kWidth, 0));
    EXPECT_TRUE(t::rgba_agree(ours, pil_rgba(file), kWidth, 0));
  }
}

TEST_F(PcxFormatTest, SavedLinesAreCodedRunByRunWithEvenLineLengths) {
  struct Case {
    const char* name;
    std::vector<BYTE> row;
    std::uint16_t bytesPerLine;
    std::vector<std::uint8_t> coded;
  };
  const Case cases[] = {
      {"runs", {0x41, 0x41, 0x41, 0x42}, 4, {0xC3, 0x41, 0x42}},
      {"high single byte", {0xC5}, 2, {0xC1, 0xC5, 0x00}},
      {"odd width", {1, 2, 3, 4, 5}, 6, {1, 2, 3, 4, 5, 0}},
      {"long run", std::vector<BYTE>(70, 7), 70, {0xFF, 7, 0xC7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("coded.pcx");
    ASSERT_EQ(save_picture(file, palette_picture({c.row}).get(), 0), S_OK);
    const std::string bytes = t::read_bytes(file);
    ASSERT_EQ(bytes.size(), kPcxHeaderSize + c.coded.size() + kPcxEndPaletteSize);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const PcxHeader header = pcx_header_from_bytes(std::span<const std::uint8_t, kPcxHeaderSize>(data, kPcxHeaderSize));
    EXPECT_EQ(header.version, 5);
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.bytesPerLine, c.bytesPerLine);
    EXPECT_EQ(std::vector<std::uint8_t>(data + kPcxHeaderSize, data + kPcxHeaderSize + c.coded.size()), c.coded);
    EXPECT_EQ(data[kPcxHeaderSize + c.coded.size()], kPcxPaletteMarker);
    EXPECT_EQ(data[bytes.size() - 3], 255);  // the last entry, index 255: red, green, blue
    EXPECT_EQ(data[bytes.size() - 2], 0);
    EXPECT_EQ(data[bytes.size() - 1], 127);
  }
}

TEST_F(PcxFormatTest, HandMadeFilesLoadAsTheirCodingSays) {
  // A run carried over a line end, a zero-length run, and 1-bit rows 9 pixels wide.
  PcxHeader bilevel = header_of(1, 1, 9, 2, 2);
  bilevel.colours[3] = bilevel.colours[4] = bilevel.colours[5] = 255;  // index 1 white
  const std::string carried = pcx_file(bilevel, {0xC0, 0x11, 0xC3, 0xFF, 0x00});
  t::write_file(folder_, "carried.pcx", carried);
  ComPtr<IPixvertImage> image = load(path("carried.pcx"), PF_PAL4);
  ASSERT_TRUE(image);
  const SNorvBitMap& b = bitmap(image);
  const std::size_t stride = GetImageBytesForFormat(PF_PAL4, 9);
  EXPECT_EQ(stride, 8u);
  const auto* bits = static_cast<const BYTE*>(b.bits);
  for (int x = 0; x < 9; ++x) {
    const auto index = [&](int row) {
      const BYTE packed = bits[static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x) / 2];
      return x % 2 == 0 ? packed >> 4 : packed & 15;
    };
    EXPECT_EQ(index(1), 1) << x;             // top line: 0xFF 0xFF, the run's first two bytes
    EXPECT_EQ(index(0), x < 8 ? 1 : 0) << x;  // next line: the run's third 0xFF, then 0x00
  }
  const auto* palette = reinterpret_cast<const RGBQUAD*>(b.header + 1);
  EXPECT_EQ(palette[1].rgbGreen, 255);

  // 256 colours without the table's marker take the header's 16 entries.
  PcxHeader noMarker = header_of(8, 1, 2, 1, 2);
  noMarker.colours[3] = 40;
  std::vector<std::uint8_t> body(2 + kPcxEndPaletteSize, 9);
  body[0] = 0;
  body[1] = 1;
  t::write_file(folder_, "nomarker.pcx", pcx_file(noMarker, body));
  image = load(path("nomarker.pcx"), PF_PAL8);
  ASSERT_TRUE(image);
  EXPECT_EQ(reinterpret_cast<const RGBQUAD*>(bitmap(image).header + 1)[1].rgbRed, 40);
}

TEST_F(PcxFormatTest, ProbeAndDamagedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT probe, load;
  };
  std::string cut = pcx_file(header_of(8, 3, 4, 4, 4), {0xC8, 1, 0xC4, 2});  // two of four lines
  const Case cases[] = {
      {"four bits in one plane", pcx_file(header_of(4, 1, 2, 1, 2), {1, 2}), S_FALSE, E_FAIL},
      {"two bits in one plane", pcx_file(header_of(2, 1, 2, 1, 2), {1, 2}), S_OK, E_FAIL},
      {"eight planes", pcx_file(header_of(1, 8, 2, 1, 2), {1, 2}), S_FALSE, E_FAIL},
      {"lines shorter than the width", pcx_file(header_of(8, 1, 9, 1, 4), std::vector<std::uint8_t>(9, 1)), S_OK,
       E_FAIL},
      {"data ends inside the lines", cut, S_OK, E_FAIL},
      {"run count without its value", pcx_file(header_of(8, 1, 2, 1, 2), {0xC2}), S_OK, E_FAIL},
      {"huge picture, tiny file", pcx_file(header_of(8, 1, 60000, 60000, 60000), {0xC1, 0}), S_OK, E_FAIL},
      {"header only", pcx_file(header_of(8, 1, 2, 2, 2), {}), S_OK, E_FAIL},
      {"short header", std::string("\x0A\x05\x01\x08", 4), S_FALSE, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "damaged.pcx", c.bytes);
    EXPECT_EQ(format_->Open(file.c_str()), c.probe);
    ComPtr<IPixvertImage2> image;
    EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr), c.load);
    EXPECT_FALSE(image);
  }
}

TEST_F(PcxFormatTest, StoppedLoadHandsOutNoPicture) {
  const std::string file = path("stopped.pcx");
  ASSERT_EQ(save_picture(file, palette_picture({{1, 2}, {3, 4}, {5, 6}}).get(), 0), S_OK);
  t::StoppingProgress stop(2, S_FALSE);
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), &stop), E_ABORT);
  EXPECT_FALSE(image);
  EXPECT_EQ(stop.begun, stop.ended);
}

TEST_F(PcxFormatTest, DepthChoicesAndInfo) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  LONG mask = 0;
  EXPECT_EQ(info->GetDepthMask(&mask), S_OK);
  EXPECT_EQ(mask, 0x28);
  EXPECT_EQ(info->SetDepth(0x08), S_OK);
  EXPECT_EQ(info->SetDepth(0x20), S_OK);
  EXPECT_EQ(info->SetDepth(0x04), S_FALSE);
  // A palette picture saved without a choice is written as 256 colours; GetInfo reports it.
  const std::string file = path("info.pcx");
  ASSERT_EQ(save_picture(file, palette_picture({{1, 2, 3, 4, 5}}).get(), 0), S_OK);
  BITMAPINFOHEADER header{};
  DWORD format = 0;
  ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
  EXPECT_EQ(format, PF_PAL8);
  EXPECT_EQ(header.biWidth, 5);
  EXPECT_EQ(header.biHeight, 1);
  EXPECT_EQ(header.biBitCount, 8);
  EXPECT_EQ(header.biSizeImage, 8u);
}

}  // namespace
