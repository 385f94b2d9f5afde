// The picture-file translator against files made by netpbm and ImageMagick as ImageMagick
// decodes them, its saves as ImageMagick decodes them, and hand-made files for bands, frames and
// the opcodes no tool writes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/pict/pict_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/stopping_progress.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

// The helpers below nest: literal_row packs a row, palette_op or direct_op wraps rows in an
// opcode, and pict_file puts the header before the opcodes and the end opcode after them. The
// result is written to disk and goes through format_, the translator under test, with Open for the
// probe, GetInfo for size and format, and a load whose pixels are compared as RGBA. Tool-made
// files and the translator's own saves take the same path, with ImageMagick's decoding as the
// expected side.
class PictFormatTest : public t::TranslatorFixture {
 protected:
  PictFormatTest() : TranslatorFixture(CLSID_PictFormat, "pict") {}
};

// Both are needed together, since files written by one tool are checked against the decoder of the
// other.
bool have_tools() { return norv::test::have_tool("convert") && norv::test::have_tool("ppmtopict"); }

// This is a macro because GTEST_SKIP returns from the function it stands in: inside a helper it
// would end the helper and leave the test body running.
#define REQUIRE_TOOLS() \
  if (!have_tools()) GTEST_SKIP() << "ImageMagick and netpbm are needed"

// ImageMagick reads the colours of a picture file but not its alpha: the colours alone.
std::vector<std::uint8_t> colours_only(std::vector<std::uint8_t> rgba) {
  // Alpha is the fourth byte of a pixel, so the walk starts at 3 and steps by 4: of {10, 30, 50,
  // 0} only the last byte becomes 255.
  for (std::size_t k = 3; k < rgba.size(); k += 4) rgba[k] = 255;
  return rgba;
}

// Values go out high byte first, as picture files store their words: 0x02FF becomes 02 FF. Only
// the low 16 bits survive, so a 32-bit field is given as two values, such as 0, 4 for a length of
// 4.
std::string words(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
  }
  return out;
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A hand-made file: the prefix, the head with the extended header and `frame`, the opcodes
// and the end opcode.
std::string pict_file(const PictRect& frame, const std::string& ops, int version = -2) {
  // Without this prefix the probe and the load both refuse the file, as ProbeAndDamagedFiles
  // checks.
  std::string file(kPictPrefixSize, '\0');
  // The picture starts with a size word and the frame, then the version opcode 0x0011 with 0x02FF
  // and the header opcode 0x0C00. The default version -2 is stored as 0xFFFE, which marks the
  // extended header.
  file += words({0, frame.top, frame.left, frame.bottom, frame.right, 0x0011, 0x02FF, 0x0C00, version & 0xFFFF, 0});
  // 0x48, 0 is 72.0 in 16.16 fixed point, once across and once down. Both parts of the head are 20
  // bytes long, so the opcodes begin at an even offset from the start of the picture.
  file += words({0x48, 0, 0x48, 0, frame.top, frame.left, frame.bottom, frame.right, 0, 0});
  return file + ops + words({0x00FF});
}

// A packed-bits opcode of `depth` bits a pixel (1, 2, 4 or 8) over `bounds`, with a colour table
// of `entries` entries (entry k: red k, green 2k, blue 3k) and the given row data.
std::string palette_op(const PictRect& bounds, int depth, int entries, const std::string& rows, int rowBytes) {
  PictPixMap p;
  // The flag shares a word with the row length and tells a pixel map from a 1-bit bitmap, which
  // has no colour table.
  p.rowBytes = static_cast<std::uint16_t>(kPictIsPixMap | rowBytes);
  p.bounds = bounds;
  p.pixelSize = static_cast<std::uint16_t>(depth);
  p.componentCount = 1;
  p.componentSize = static_cast<std::uint16_t>(depth);
  const auto record = pict_pixmap_bytes(p);
  // A palette opcode stores its map without the 4-byte base address at the start of the record,
  // whereas direct_op keeps it. Left in, these bytes would shift every later field by 4.
  std::string op = words({kPictPackBitsRect}) + std::string(record.begin() + 4, record.end());
  // The colour table opens with a 4-byte seed, a flags word and the index of the last entry, so 16
  // entries are written as 15.
  op += words({0, 0, 0, entries - 1});
  // Samples are 16 bits wide with the value in the high byte, cut to 8 bits first: for entry 255,
  // 510 and 765 become 254 and 253, so its colour is (255, 254, 253).
  for (int k = 0; k < entries; ++k) op += words({k, (k & 0xFF) << 8, (2 * k & 0xFF) << 8, (3 * k & 0xFF) << 8});
  // Source and destination rectangles are equal, so nothing is scaled, and the last word is
  // transfer mode 0, a plain copy.
  op += words({bounds.top, bounds.left, bounds.bottom, bounds.right, bounds.top, bounds.left, bounds.bottom, bounds.right, 0});
  op += rows;
  // Opcodes start at even offsets, so row data of odd length needs a pad byte; without it the next
  // opcode would be read from the wrong position.
  if (op.size() % 2 != 0) op.push_back('\0');
  return op;
}

// A direct-bits opcode of 24 bits (3 components packed by component) over `bounds`.
std::string direct_op(const PictRect& bounds, const std::string& rows, int packType = 4) {
  PictPixMap p;
  // The row length counts four bytes a pixel, in line with a pixelSize of 32, although three
  // components are stored. With packType 4 a row unpacks to 3 * width bytes, 6 for a width of 2.
  p.rowBytes = static_cast<std::uint16_t>(kPictIsPixMap | (4 * bounds.width()));
  p.bounds = bounds;
  p.packType = static_cast<std::uint16_t>(packType);
  p.pixelType = 16;
  p.pixelSize = 32;
  p.componentCount = 3;
  p.componentSize = 8;
  const auto record = pict_pixmap_bytes(p);
  std::string op = words({kPictDirectBitsRect}) + std::string(record.begin(), record.end());
  op += words({bounds.top, bounds.left, bounds.bottom, bounds.right, bounds.top, bounds.left, bounds.bottom, bounds.right, 0});
  op += rows;
  if (op.size() % 2 != 0) op.push_back('\0');
  return op;
}

// One row of packed data as a single literal, with its byte count.
std::string literal_row(const std::string& data) {
  // The count includes the control byte, and a control byte n announces n + 1 literal bytes: 8
  // bytes of data become 9, 7 and the data. The data must be 1 to 128 bytes long, as an empty
  // string would give control byte 0xFF, which announces a run.
  return bytes({static_cast<int>(data.size() + 1), static_cast<int>(data.size() - 1)}) + data;
}

TEST_F(PictFormatTest, LoadsWhatNetpbmAndImageMagickWriteAsImageMagickDecodesIt) {
  REQUIRE_TOOLS();
  // The alpha varies with i + j, so the picture file made from it has to carry a fourth component
  // and must be reported as PF_RGBA32.
  make("alpha.png", {"convert", "@source.ppm", "-alpha", "set", "-channel", "A", "-fx", "(i+j)/20"}, false);
  // At one byte a pixel, 300 columns make a row longer than 250 bytes, while 200 colours still fit
  // a palette of 256.
  make("wide.ppm", {"convert", "-size", "300x4", "gradient:red-blue", "-colors", "200"}, false);
  struct Case {
    const char* name;
    std::vector<std::string> make;
    bool toStdout;
    DWORD format;
  };
  const Case cases[] = {
      // netpbm writes the older header with a fixed-point frame.
      {"netpbm.pict", {"ppmtopict", "@source.ppm"}, true, PF_PAL8},
      {"netpbm_bilevel.pict", {"ppmtopict", "@source.pbm"}, true, PF_PAL8},
      // Rows of more than 250 bytes carry 16-bit counts.
      {"netpbm_wide.pict", {"ppmtopict", "@wide.ppm"}, true, PF_PAL8},
      {"magick24.pict", {"convert", "@source.ppm"}, false, PF_RGB24},
      {"magick_palette.pict", {"convert", "@source.ppm", "-type", "Palette"}, false, PF_PAL8},
      {"magick32.pict", {"convert", "@alpha.png"}, false, PF_RGBA32},
      {"magick_wide.pict", {"convert", "@wide.ppm", "-type", "TrueColor"}, false, PF_RGB24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = make(c.name, c.make, c.toStdout);
    EXPECT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    EXPECT_TRUE(t::rgba_agree(colours_only(rgba_of(file, format)), t::magick_rgba(file), header.biWidth, 0));
  }
}

// Saves at the picture's own depth are checked twice: against the picture that was saved, and
// against ImageMagick. A mistake made alike in writing and reading would pass the first check but
// not the second.
TEST_F(PictFormatTest, SavesDecodeAlikeInImageMagick) {
  REQUIRE_TOOLS();
  const std::string source = make("source.pict", {"convert", "@source.ppm"}, false);
  ComPtr<IPixvertImage> colour = load(source, PF_RGB24);
  ASSERT_TRUE(colour);
  ComPtr<IPixvertImage> palette = load(source, PF_PAL8);
  ASSERT_TRUE(palette);
  ComPtr<IPixvertImage> sixteen = load(source, PF_PAL4);
  ASSERT_TRUE(sixteen);
  ComPtr<IPixvertImage> alpha = t::alpha_pattern_picture(t::kPatternWidth, t::kPatternHeight);
  struct Case {
    const char* name;
    const ComPtr<IPixvertImage>* picture;
    LONG depth;
    int pixelSize;
    DWORD loadsAs;
    int tolerance;  // the library widens 5-bit samples by a shift, ImageMagick by scaling
  };
  // Depth 0 keeps the picture's own depth and 0x10 asks for 16 bits. A tolerance of 7 covers the
  // widest gap for 5-bit samples: 31 becomes 248 by a shift of 3 and 255 by scaling.
  const Case cases[] = {
      {"ours4.pict", &sixteen, 0, 4, PF_PAL4, 0},      {"ours8.pict", &palette, 0, 8, PF_PAL8, 0},
      {"ours16.pict", &colour, 0x10, 16, PF_RGB555, 7}, {"ours24.pict", &colour, 0, 32, PF_RGB24, 0},
      {"ours32.pict", &alpha, 0, 32, PF_RGBA32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    ASSERT_EQ(save_picture(file, c.picture->get(), c.depth), S_OK);
    const std::string saved = t::read_bytes(file);
    // The size is asserted before the tail is read, because size() - 2 would wrap around on a file
    // of fewer than two bytes and make substr throw.
    ASSERT_GT(saved.size(), kPictHeadSize + 60);
    EXPECT_EQ(saved.substr(saved.size() - 2), words({0x00FF}));
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.loadsAs);
    const std::vector<std::uint8_t> back = rgba_of(file, format);
    // A 24-bit picture cut to 5-5-5 does not come back unchanged, so it is left out here. The
    // alpha is kept in this comparison, which makes it the one that checks the alpha of
    // ours32.pict.
    if (c.depth == 0) {
      EXPECT_TRUE(t::rgba_agree(back, t::picture_rgba(bitmap(*c.picture)), t::kPatternWidth, 0));
    }
    EXPECT_TRUE(t::rgba_agree(colours_only(back), t::magick_rgba(file), t::kPatternWidth, c.tolerance));
  }
  // Rows of 20,000 bytes cannot be described; 16,000 can, with 16-bit counts.
  ComPtr<IPixvertImage> wide = t::alpha_pattern_picture(5000, 1);
  // A 24-bit save still describes 4 bytes a pixel, so 5000 columns need 20,000 and 4000 need
  // 16,000. QuickDraw keeps row bytes below 0x4000, which is 16,384, because the top bits of that
  // word are flags.
  EXPECT_EQ(save_picture(path("too_wide.pict"), wide.get(), 0x20), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(path("too_wide.pict")));
  ComPtr<IPixvertImage> fits = t::alpha_pattern_picture(4000, 2);
  ASSERT_EQ(save_picture(path("wide.pict"), fits.get(), 0x20), S_OK);
  EXPECT_TRUE(t::rgba_agree(rgba_of(path("wide.pict"), PF_RGB24), t::magick_rgba(path("wide.pict")), 4000, 0));
}

TEST_F(PictFormatTest, HandMadeFilesLoadAsTheirOpcodesSay) {
  const PictRect frame{0, 0, 2, 8};
  const std::string row0 = literal_row(bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  // A control byte above 128 repeats the next byte 257 minus itself times: 0xF9 is 249, so 8
  // times. The leading 2 counts the control byte and the 9.
  const std::string row1 = bytes({2, 0xF9, 9});  // a run of eight 9s
  // Gives each index the colour palette_op puts in its table, so 9 becomes (9, 18, 27). The casts
  // wrap at 256 just as the masks there do.
  const auto palette_rgba = [](std::initializer_list<int> indices) {
    std::vector<std::uint8_t> v;
    for (int k : indices) v.insert(v.end(), {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(2 * k),
                                             static_cast<std::uint8_t>(3 * k), 255});
    return v;
  };
  struct Case {
    const char* name;
    std::string bytes;
    DWORD format;
    int width;
    std::vector<std::uint8_t> rgba;  // top row first
  };
  // In the bands case the third band reaches row 2 of a frame that ends after row 1, and the
  // fourth has 4 bits where the first had 8; drawing either would overwrite expected pixels. The
  // long comment has 3 data bytes and a pad byte, which keeps the next opcode at an even offset.
  // In the direct case 10, 20 are the reds, 30, 40 the greens and 50, 60 the blues, so the first
  // pixel is (10, 30, 50).
  const Case cases[] = {
      {"one band", pict_file(frame, palette_op(frame, 8, 16, row0 + row1, 8)), PF_PAL8, 8,
       palette_rgba({1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9})},
      // Two bands of one row each, then one outside the frame and one of another depth, passed over.
      {"bands", pict_file(frame, palette_op({0, 0, 1, 8}, 8, 16, row0, 8) + palette_op({1, 0, 2, 8}, 8, 16, row1, 8) +
                                     palette_op({1, 0, 3, 8}, 8, 16, row0 + row0, 8) +
                                     palette_op({0, 0, 1, 8}, 4, 16, bytes({0x11, 0x11, 0x11, 0x11}), 4)),
       PF_PAL8, 8, palette_rgba({1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9})},
      // A frame that starts at (10, 20): its corner is the picture's.
      {"frame off the origin", pict_file({10, 20, 11, 28}, palette_op({10, 20, 11, 28}, 8, 16, row0, 8)), PF_PAL8, 8,
       palette_rgba({1, 2, 3, 4, 5, 6, 7, 8})},
      // Two bits a pixel: 0b00011011 is 0, 1, 2, 3; rows under 8 bytes are stored unpacked.
      {"two bits, unpacked row", pict_file({0, 0, 1, 4}, palette_op({0, 0, 1, 4}, 2, 4, bytes({0x1B, 0}), 2)), PF_PAL8, 4,
       palette_rgba({0, 1, 2, 3})},
      // 300 table entries fill the palette; index 255 is the 256th.
      {"a table of 300 entries", pict_file(frame, palette_op(frame, 8, 300, row1 + bytes({2, 0xF9, 255}), 8)), PF_PAL8, 8,
       [&] {
         auto v = palette_rgba({9, 9, 9, 9, 9, 9, 9, 9});
         for (int k = 0; k < 8; ++k) v.insert(v.end(), {255, 254, 253, 255});
         return v;
       }()},
      // Comments, a long comment and a pen size before the pixels are passed over.
      {"other opcodes first", pict_file(frame, words({0x00A0, 5, 0x00A1, 100, 3}) + bytes({1, 2, 3, 0}) + words({0x0007, 1, 1}) +
                                                   palette_op(frame, 8, 16, row0 + row1, 8)),
       PF_PAL8, 8, palette_rgba({1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9})},
      // Full colour, one row: red plane, green plane, blue plane.
      {"direct, by component", pict_file({0, 0, 1, 2}, direct_op({0, 0, 1, 2}, literal_row(bytes({10, 20, 30, 40, 50, 60})))),
       PF_RGB24, 2, {10, 30, 50, 255, 20, 40, 60, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "hand.pict", c.bytes);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(header.biWidth, c.width);
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, format), c.rgba, c.width, 0));
  }
}

// The probe judges the start of the file and the load judges all of it, so damage in the opcodes
// gives S_OK from Open and E_FAIL from Load4. The two cases with a wrong start are refused by
// both.
TEST_F(PictFormatTest, ProbeAndDamagedFiles) {
  const PictRect frame{0, 0, 2, 8};
  const std::string row0 = literal_row(bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  const std::string good = palette_op(frame, 8, 16, row0 + row0, 8);
  // A 1-bit bitmap: row bytes without bit 15, no table.
  const std::string bitmap = words({kPictPackBitsRect, 2, 0, 0, 2, 8}) + words({0, 0, 2, 8, 0, 0, 2, 8, 0}) +
                             bytes({0xFF, 0, 0xFF, 0});
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT probe, load;
  };
  // Three cases break the row packing: 0x80 is not accepted as a control byte, {3, 7, 1, 2}
  // promises 8 literals with 2 left in the row, and 0x81 repeats a byte 128 times in a row of 8.
  // The movie, 0x0017 and pattern cases have good pixels after them, so the opcode alone must stop
  // the load.
  const Case cases[] = {
      {"no prefix", pict_file(frame, good).substr(kPictPrefixSize), S_FALSE, E_FAIL},
      {"version 1", [&] {
         std::string f = pict_file(frame, good);
         // The version opcode stands at 522, after the 512-byte prefix, the size word and four
         // frame words. The bytes 11 01 are how a version 1 picture starts, with one-byte opcodes.
         f[522] = 0x11;
         f[523] = 0x01;
         return f;
       }(),
       S_FALSE, E_FAIL},
      {"only a bitmap", pict_file(frame, bitmap), S_OK, E_FAIL},
      {"no pixels at all", pict_file(frame, ""), S_OK, E_FAIL},
      {"movie data", pict_file(frame, words({0x8200, 0, 4, 0, 0}) + good), S_OK, E_FAIL},
      {"opcode 0x0017", pict_file(frame, words({0x0017}) + good), S_OK, E_FAIL},
      {"pattern of type 3", pict_file(frame, words({0x0012, 3}) + good), S_OK, E_FAIL},
      {"control byte 128", pict_file(frame, palette_op(frame, 8, 16, bytes({2, 0x80, 0}) + row0, 8)), S_OK, E_FAIL},
      {"row count past its data", pict_file(frame, palette_op(frame, 8, 16, bytes({3, 7, 1, 2}) + row0, 8)), S_OK, E_FAIL},
      {"row unpacks past its width", pict_file(frame, palette_op(frame, 8, 16, bytes({2, 0x81, 1}) + row0, 8)), S_OK,
       E_FAIL},
      {"direct with pack type 1", pict_file({0, 0, 1, 2}, direct_op({0, 0, 1, 2}, std::string(8, '\0'), 1)), S_OK, E_FAIL},
      {"4 bits at an odd column", pict_file({0, 0, 1, 16}, palette_op({0, 1, 1, 16}, 4, 16, bytes({9, 7, 1, 2, 3, 4, 5, 6, 7, 8}), 8)),
       S_OK, E_FAIL},
      {"cut inside the rows", pict_file(frame, good).substr(0, pict_file(frame, good).size() - 8), S_OK, E_FAIL},
      {"long comment past the end", pict_file(frame, words({0x00A1, 100, 0x7FFF})), S_OK, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "damaged.pict", c.bytes);
    EXPECT_EQ(format_->Open(file.c_str()), c.probe);
    ComPtr<IPixvertImage2> image;
    EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr), c.load);
    // A failed load must leave the caller's pointer empty, so that no half-decoded picture can be
    // used.
    EXPECT_FALSE(image);
  }
}

// The same file loads normally once no progress object is passed, which shows that the first
// failure comes from the stop and not from the file.
TEST_F(PictFormatTest, StoppedLoadAndSaveClaimNothing) {
  const PictRect frame{0, 0, 3, 8};
  const std::string row = literal_row(bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  const std::string file = t::write_file(folder_, "stopped.pict", pict_file(frame, palette_op(frame, 8, 16, row + row + row, 8)));
  t::StoppingProgress stop(2, S_FALSE);
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), &stop), E_FAIL);
  EXPECT_FALSE(image);
  // Progress that the load has begun must also be ended when it is stopped in between.
  EXPECT_EQ(stop.begun, stop.ended);
  ComPtr<IPixvertImage> picture = load(file, PF_PAL8);
  ASSERT_TRUE(picture);
  t::StoppingProgress stopSave(2, S_FALSE);
  const std::string saved = path("stopped_save.pict");
  EXPECT_EQ(save_picture(saved, picture.get(), 0, std::nullopt, stopSave.as_argument()), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(saved));
}

TEST_F(PictFormatTest, ChoicesAndInfo) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  LONG mask = 0;
  EXPECT_EQ(info->GetDepthMask(&mask), S_OK);
  // 0x7C is 0x04 + 0x08 + 0x10 + 0x20 + 0x40, the flags SetDepth accepts below; 0x02 lies outside
  // the mask and gets S_FALSE.
  EXPECT_EQ(mask, 0x7C);
  for (LONG flag : {0x04, 0x08, 0x10, 0x20, 0x40}) EXPECT_EQ(info->SetDepth(flag), S_OK) << flag;
  EXPECT_EQ(info->SetDepth(0x02), S_FALSE);
  EXPECT_EQ(info->SetCompressionValue(1), S_FALSE);
  const PictRect frame{0, 0, 2, 5};
  // Each row unpacks to 15 bytes, three components of 5 pixels.
  const std::string file = t::write_file(
      folder_, "info.pict", pict_file(frame, direct_op(frame, literal_row(std::string(15, '\1')) + literal_row(std::string(15, '\2')))));
  BITMAPINFOHEADER header{};
  DWORD format = 0;
  ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
  EXPECT_EQ(format, PF_RGB24);
  EXPECT_EQ(header.biWidth, 5);
  EXPECT_EQ(header.biHeight, 2);
  EXPECT_EQ(header.biBitCount, 24);
  // Bitmap rows are padded to a multiple of 4 bytes, so 5 pixels of 3 bytes take 16 and not 15.
  EXPECT_EQ(header.biSizeImage, 2u * 16);
  // The format pointer is required, even for a file that was just described without error.
  EXPECT_EQ(format_->GetInfo(file.c_str(), &header, nullptr), E_FAIL);
}

}  // namespace
