// The SGI translator against files made by netpbm and ImageMagick, its saves against what
// netpbm, ImageMagick and PIL decode, and hand-made files for the corners no tool writes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/sgi/sgi_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/stopping_progress.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

class SgiFormatTest : public t::TranslatorFixture {
 protected:
  SgiFormatTest() : TranslatorFixture(CLSID_SgiFormat, "sgi") {}
};

// Looks for the outside programs by name; PIL is used in one test but is not looked for here.
bool have_tools() {
  return norv::test::have_tool("convert") && norv::test::have_tool("pnmtosgi") && norv::test::have_tool("sgitopnm");
}

// A macro because GTEST_SKIP returns from the function it is written in; inside a helper function
// it would leave only the helper and the test would carry on.
#define REQUIRE_TOOLS() \
  if (!have_tools()) GTEST_SKIP() << "ImageMagick and netpbm are needed"

// Builds any combination of fields without checking it, so that refused headers can be made too.
// Fields not set here stay zero, and the maximum is 255 even for two-byte samples.
SgiHeader header_of(std::uint8_t storage, std::uint8_t bytesPerChannel, std::uint16_t dimension, std::uint16_t width,
                    std::uint16_t height, std::uint16_t channels, std::uint32_t colourMap = kSgiMapNormal) {
  SgiHeader header{};
  header.magic = kSgiMagic;
  header.storage = storage;
  header.bytesPerChannel = bytesPerChannel;
  header.dimension = dimension;
  header.width = width;
  header.height = height;
  header.channels = channels;
  header.maximum = 255;
  header.colourMap = colourMap;
  return header;
}

// A hand-made file: the header, then whatever follows it.
std::string sgi_file(const SgiHeader& header, const std::vector<std::uint8_t>& rest) {
  // The rest starts right at kSgiHeaderSize, and the offsets in hand-made row tables count on
  // that.
  const auto bytes = sgi_header_bytes(header);
  std::string file(bytes.begin(), bytes.end());
  file.append(rest.begin(), rest.end());
  return file;
}

// Big-endian 32-bit numbers as bytes, for row tables.
std::vector<std::uint8_t> numbers(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  // The highest byte goes first: 528, which is 0x210, becomes 0, 0, 2, 16.
  for (std::uint32_t v : values)
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
  return out;
}

std::vector<std::uint8_t> joined(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(SgiFormatTest, LoadsWhatNetpbmAndImageMagickWriteAsTheyDecodeIt) {
  REQUIRE_TOOLS();
  // These three inputs must exist before the loop, because the commands in the table refer to them
  // by name.
  make("grey.pgm", {"convert", "@source.ppm", "-colorspace", "Gray"}, false);
  make("deep.ppm", {"convert", "@source.ppm", "-depth", "16"}, false);
  // The alpha grows along the diagonal: at column 3, row 2 it is 5/20, a quarter of full, and from
  // a sum of 20 on it is opaque.
  make("alpha.png", {"convert", "@source.ppm", "-alpha", "set", "-channel", "A", "-fx", "(i+j)/20"}, false);
  struct Case {
    const char* name;
    std::vector<std::string> make;
    // The netpbm tools write the picture to standard output, while convert writes the file it is
    // given.
    bool toStdout;
    DWORD format;
    int tolerance;  // two-byte samples keep their high byte; the tools round
  };
  // Grey files are expected as PF_RGB24 too, and only the four-channel file as PF_RGBA32. The
  // tolerance of 1 comes from rounding: the sample 0x12F0 keeps its high byte, 18, while scaling
  // by 257 gives 18.9 and rounds to 19.
  const Case cases[] = {
      {"netpbm_rle.sgi", {"pnmtosgi", "-rle", "@source.ppm"}, true, PF_RGB24, 0},
      {"netpbm_verbatim.sgi", {"pnmtosgi", "-verbatim", "@source.ppm"}, true, PF_RGB24, 0},
      {"netpbm_grey.sgi", {"pnmtosgi", "-rle", "@grey.pgm"}, true, PF_RGB24, 0},
      {"netpbm_grey_verbatim.sgi", {"pnmtosgi", "-verbatim", "@grey.pgm"}, true, PF_RGB24, 0},
      {"netpbm_deep_rle.sgi", {"pnmtosgi", "-rle", "@deep.ppm"}, true, PF_RGB24, 1},
      {"netpbm_deep.sgi", {"pnmtosgi", "-verbatim", "@deep.ppm"}, true, PF_RGB24, 1},
      {"magick.sgi", {"convert", "@source.ppm"}, false, PF_RGB24, 0},
      {"magick_deep.sgi", {"convert", "@deep.ppm"}, false, PF_RGB24, 1},
      {"magick_alpha.sgi", {"convert", "@alpha.png"}, false, PF_RGBA32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = make(c.name, c.make, c.toStdout);
    EXPECT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    // The load asks for the very format GetInfo reported, so both answers are tested together.
    ComPtr<IPixvertImage> image = load(file, format);
    ASSERT_TRUE(image);
    EXPECT_TRUE(t::rgba_agree(t::picture_rgba(bitmap(image)), t::magick_rgba(file), header.biWidth, c.tolerance));
    // netpbm has no alpha: the colours alone.
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, PF_RGB24), netpbm_rgba("sgitopnm", file), header.biWidth, c.tolerance));
  }
}

TEST_F(SgiFormatTest, SavesDecodeAlikeInNetpbmImageMagickAndPil) {
  REQUIRE_TOOLS();
  const std::string source = make("source.sgi", {"pnmtosgi", "@source.ppm"}, true);
  ComPtr<IPixvertImage> colour = load(source, PF_RGB24);
  ASSERT_TRUE(colour);
  ComPtr<IPixvertImage> alpha = t::alpha_pattern_picture(t::kPatternWidth, t::kPatternHeight);
  struct Case {
    const char* name;
    // A pointer to the smart pointer, so that a row can be recognised by address below as the one
    // with alpha.
    const ComPtr<IPixvertImage>* picture;
    LONG depth;
    WORD compression;
  };
  const Case cases[] = {
      {"ours24.sgi", &colour, 0x20, 0}, {"ours24rle.sgi", &colour, 0, 1},
      {"ours32.sgi", &alpha, 0x40, 0},  {"ours32rle.sgi", &alpha, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    ASSERT_EQ(save_picture(file, c.picture->get(), c.depth, c.compression), S_OK);
    const bool withAlpha = c.picture == &alpha;
    const std::vector<std::uint8_t> back = rgba_of(file, withAlpha ? PF_RGBA32 : PF_RGB24);
    // The file must give back the source pixels and also read the same in the outside decoders.
    // The round trip alone would not show an error that writer and reader share, since the two
    // would cancel out.
    EXPECT_TRUE(t::rgba_agree(back, t::picture_rgba(bitmap(*c.picture)), t::kPatternWidth, 0));
    EXPECT_TRUE(t::rgba_agree(back, t::magick_rgba(file), t::kPatternWidth, 0));
    EXPECT_TRUE(t::rgba_agree(back, pil_rgba(file), t::kPatternWidth, 0));
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, PF_RGB24), netpbm_rgba("sgitopnm", file), t::kPatternWidth, 0));
  }
}

TEST_F(SgiFormatTest, RowsArePackedAndUnpackedRunByRun) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> packed;
  };
  // A packet starts with a count in its low seven bits. With the high bit set, that many literal
  // bytes follow; without it, one byte is repeated; a zero count ends the row. 300 equal bytes
  // thus go out as runs of 127, 127 and 46.
  const Case cases[] = {
      {"three hundred equal bytes", std::vector<std::uint8_t>(300, 5), {127, 5, 127, 5, 46, 5, 0}},
      {"a literal then a run", {1, 2, 3, 3, 3}, {0x82, 1, 2, 3, 3, 0}},
      {"a literal to the end", {1, 2, 3}, {0x83, 1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> packed;
    sgi_pack_row(c.row, packed);
    EXPECT_EQ(packed, c.packed);
    // The size of this buffer tells the unpacker how many samples the row must give.
    std::vector<std::uint8_t> samples(c.row.size());
    EXPECT_TRUE(sgi_unpack_row(packed, 1, samples));
    EXPECT_EQ(samples, c.row);
  }
  // A literal of 200 bytes goes out as 127 and 73.
  std::vector<std::uint8_t> ramp(200), packed;
  for (std::size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<std::uint8_t>(k);
  sgi_pack_row(ramp, packed);
  // Two count bytes and the closing zero come on top of the 200 literals. The second count stands
  // at 128, after the first count and its 127 bytes.
  ASSERT_EQ(packed.size(), 200u + 3);
  EXPECT_EQ(packed[0], 0xFF);
  EXPECT_EQ(packed[128], 0x80 | 73);
  // Packets that give more, or fewer, samples than the width.
  std::vector<std::uint8_t> four(4);
  // Five samples for a width of four, then three, then a literal packet that promises four bytes
  // and has only two.
  EXPECT_FALSE(sgi_unpack_row(std::vector<std::uint8_t>{5, 1, 0}, 1, four));
  EXPECT_FALSE(sgi_unpack_row(std::vector<std::uint8_t>{3, 1, 0}, 1, four));
  EXPECT_FALSE(sgi_unpack_row(std::vector<std::uint8_t>{0x84, 1, 2}, 1, four));
}

TEST_F(SgiFormatTest, HandMadeFilesLoadAsTheirHeadersSay) {
  // Packed rows stored out of order, found through the start table: a 2 x 2 grey picture whose
  // bottom row (stored first in the table) is 10, 20 and top row 30, 40.
  const std::size_t data = kSgiHeaderSize + 16;
  const std::string outOfOrder = sgi_file(header_of(1, 1, 2, 2, 2, 1),
                                          joined(numbers({data + 4, data, 4, 4}), {0x82, 30, 40, 0, 0x82, 10, 20, 0}));
  // Two bytes a sample: the high byte counts.
  const std::string deep = sgi_file(header_of(0, 2, 2, 2, 1, 1), {0x12, 0x34, 0xAB, 0xCD});
  // Four channels verbatim, one pixel.
  const std::string rgba = sgi_file(header_of(0, 1, 3, 1, 1, 4), {1, 2, 3, 4});
  // A dithered file: 0xFF gives all bits set of each field it fills.
  const std::string dithered = sgi_file(header_of(0, 1, 2, 1, 1, 1, kSgiMapDithered), {0xFF});
  struct Case {
    const char* name;
    // A reference, so the strings built above must stay alive as long as the table does.
    const std::string& bytes;
    DWORD format;
    std::vector<std::uint8_t> rgba;  // top row first
  };
  const Case cases[] = {
      {"rows out of order", outOfOrder, PF_RGB24,
       {30, 30, 30, 255, 40, 40, 40, 255, 10, 10, 10, 255, 20, 20, 20, 255}},
      {"two bytes a sample", deep, PF_RGB24, {0x12, 0x12, 0x12, 255, 0xAB, 0xAB, 0xAB, 255}},
      {"four channels", rgba, PF_RGBA32, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "hand.sgi", c.bytes);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, format), c.rgba, header.biWidth, 0));
  }
  const std::string file = t::write_file(folder_, "dithered.sgi", dithered);
  ComPtr<IPixvertImage> image = load(file, PF_RGB555);
  ASSERT_TRUE(image);
  const auto* bits = static_cast<const BYTE*>(bitmap(image).bits);
  // The pixel is stored low byte first and equals 0x639C. The eight bits of the sample fill the
  // top two bits of the highest five-bit field and the top three of each of the other two; the
  // lower bits stay zero.
  EXPECT_EQ(bits[0] | bits[1] << 8, 0x6000 | 0x0380 | 0x001C);
}

TEST_F(SgiFormatTest, ProbeAndDamagedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT probe, load;
  };
  // One start and one length for a single row of one channel take 8 bytes, so row data begins
  // here.
  const std::size_t data = kSgiHeaderSize + 8;
  // The rows fall into two groups. Header fields that do not fit together are already turned down
  // by Open with S_FALSE; a sound header over missing or wrong data passes Open and fails only in
  // Load4. The short header needs an explicit length because it contains a zero byte. The huge
  // picture has 3.6 billion samples, more than a signed 32-bit number holds.
  const Case cases[] = {
      {"dimension 3 with two channels", sgi_file(header_of(0, 1, 3, 1, 1, 2), {1, 2}), S_FALSE, E_FAIL},
      {"dimension 3 with one channel", sgi_file(header_of(0, 1, 3, 1, 1, 1), {1}), S_FALSE, E_FAIL},
      {"dimension 1 with two channels", sgi_file(header_of(0, 1, 1, 1, 1, 2), {1, 2}), S_FALSE, E_FAIL},
      {"dimension 1 with five channels", sgi_file(header_of(0, 1, 1, 1, 1, 5), {1, 2, 3, 4, 5}), S_FALSE, E_FAIL},
      {"colour map 2", sgi_file(header_of(0, 1, 2, 1, 1, 1, 2), {1}), S_FALSE, E_FAIL},
      {"three bytes a sample", sgi_file(header_of(0, 3, 2, 1, 1, 1), {1, 2, 3}), S_FALSE, E_FAIL},
      {"storage 2", sgi_file(header_of(2, 1, 2, 1, 1, 1), {1}), S_FALSE, E_FAIL},
      {"short header", std::string("\x01\xDA\x00\x01", 4), S_FALSE, E_FAIL},
      {"verbatim cut short", sgi_file(header_of(0, 1, 3, 4, 4, 3), {1, 2, 3}), S_OK, E_FAIL},
      {"tables cut short", sgi_file(header_of(1, 1, 3, 4, 4, 3), numbers({1, 2})), S_OK, E_FAIL},
      {"row past the file", sgi_file(header_of(1, 1, 2, 2, 1, 1), joined(numbers({data, 400}), {0x82, 1, 2, 0})),
       S_OK, E_FAIL},
      {"row gives too many", sgi_file(header_of(1, 1, 2, 2, 1, 1), joined(numbers({data, 3}), {3, 9, 0})), S_OK,
       E_FAIL},
      {"row gives too few", sgi_file(header_of(1, 1, 2, 2, 1, 1), joined(numbers({data, 3}), {1, 9, 0})), S_OK,
       E_FAIL},
      {"huge picture, tiny file", sgi_file(header_of(1, 1, 2, 60000, 60000, 1), numbers({0, 0})), S_OK, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "damaged.sgi", c.bytes);
    EXPECT_EQ(format_->Open(file.c_str()), c.probe);
    // Made anew for each case, so the check after the load shows that this failure handed out no
    // picture.
    ComPtr<IPixvertImage2> image;
    EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr), c.load);
    EXPECT_FALSE(image);
  }
}

TEST_F(SgiFormatTest, SavedFileLayoutAndNoCarryOverFromReads) {
  // A verbatim grey file is read; the save that follows still packs, with four channels for a
  // picture with alpha.
  const std::string grey = t::write_file(folder_, "grey.sgi", sgi_file(header_of(0, 1, 2, 1, 1, 1), {7}));
  ComPtr<IPixvertImage2> loaded;
  // The same translator object reads and then saves; the verbatim storage and single channel of
  // the file it read must not shape what it writes.
  ASSERT_EQ(format_->Load4(grey.c_str(), PF_RGB24, loaded.put(), nullptr), S_OK);
  ComPtr<IPixvertImage> picture = t::alpha_pattern_picture(300, 2);
  ComPtr<IPixvertImage2> picture2;
  // Save4 takes the newer interface, so the picture is asked for it first.
  ASSERT_EQ(picture->QueryInterface(IID_IPixvertImage2, picture2.put_void()), S_OK);
  const std::string file = path("after.sgi");
  ASSERT_EQ(format_->Save4(file.c_str(), picture2.get(), 0), S_OK);
  const std::string bytes = t::read_bytes(file);
  // Header and both tables must be there before the bytes at 512 to 515 are read below.
  ASSERT_GT(bytes.size(), kSgiHeaderSize + 64);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const SgiHeader header = sgi_header_from_bytes(std::span<const std::uint8_t, kSgiHeaderSize>(data, kSgiHeaderSize));
  EXPECT_EQ(header.storage, kSgiRunLength);
  EXPECT_EQ(header.dimension, 3);
  EXPECT_EQ(header.channels, 4);
  EXPECT_EQ(header.maximum, 255u);
  // The first row starts right after the two tables of 2 rows x 4 channels.
  EXPECT_EQ(std::uint32_t{data[512]} << 24 | data[513] << 16 | data[514] << 8 | data[515], 512u + 8 * 2 * 4);
}

TEST_F(SgiFormatTest, StoppedLoadHandsOutNoPicture) {
  const std::string file =
      t::write_file(folder_, "stopped.sgi", sgi_file(header_of(0, 1, 2, 2, 3, 1), {1, 2, 3, 4, 5, 6}));
  // The picture has three rows, and the progress object asks to stop with S_FALSE before the load
  // is through.
  t::StoppingProgress stop(2, S_FALSE);
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), &stop), E_ABORT);
  EXPECT_FALSE(image);
  // Begin and end must balance on a stopped load as well.
  EXPECT_EQ(stop.begun, stop.ended);
}

TEST_F(SgiFormatTest, ChoicesAndInfo) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  LONG mask = 0;
  EXPECT_EQ(info->GetDepthMask(&mask), S_OK);
  // 0x60 is 0x20 and 0x40 together, the two depths accepted below.
  EXPECT_EQ(mask, 0x60);
  EXPECT_EQ(info->SetDepth(0x20), S_OK);
  EXPECT_EQ(info->SetDepth(0x40), S_OK);
  EXPECT_EQ(info->SetDepth(0x08), S_FALSE);
  WORD compression = 0;
  EXPECT_EQ(info->GetCompressionValue(&compression), S_OK);
  EXPECT_EQ(compression, 1);
  EXPECT_EQ(info->SetCompressionValue(2), S_FALSE);
  // The compression choice is the compression value: 0 verbatim, 1 run-length encoded.
  LONG choice = -1;
  EXPECT_EQ(format_->GetCompression(&choice), S_OK);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(format_->SetCompression(0), S_OK);
  // Refused values leave the earlier choice alone: after -1 and 2 the compression still reads 0.
  EXPECT_EQ(format_->SetCompression(-1), S_FALSE);
  EXPECT_EQ(format_->SetCompression(2), S_FALSE);
  EXPECT_EQ(format_->GetCompression(&choice), S_OK);
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(format_->GetCompression(nullptr), E_INVALIDARG);
  const std::string file = t::write_file(folder_, "info.sgi", sgi_file(header_of(0, 1, 2, 5, 3, 1), std::vector<std::uint8_t>(15)));
  BITMAPINFOHEADER header{};
  DWORD format = 0;
  ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
  EXPECT_EQ(format, PF_RGB24);
  EXPECT_EQ(header.biWidth, 5);
  EXPECT_EQ(header.biHeight, 3);
  EXPECT_EQ(header.biBitCount, 24);
  // The size describes the picture as it will load, not the one-channel file: 5 pixels take 15
  // bytes, padded to 16 a row, times 3 rows gives 48.
  EXPECT_EQ(header.biSizeImage, 3u * 16);
}

}  // namespace
