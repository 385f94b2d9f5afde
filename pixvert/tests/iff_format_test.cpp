// The interleaved-bitmap translator against files made by netpbm as netpbm decodes them, its
// saves as netpbm decodes them, and hand-made files for masks and the corners no tool writes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/iff/iff_format.h"
#include "pixvert/formats/packbits/packbits.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/stopping_progress.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

// Hands the translator's class id and the name "iff" to the shared fixture. The tests then work
// through what it supplies: format_ for direct calls, folder_ for files they write themselves, and
// helpers such as make, load, save_picture and netpbm_rgba.
class IffFormatTest : public t::TranslatorFixture {
 protected:
  IffFormatTest() : TranslatorFixture(CLSID_IffFormat, "iff") {}
};

// All three are needed together: convert reduces the colours of the source, ppmtoilbm writes the
// files to be loaded, and ilbmtoppm gives the reference decoding.
bool have_tools() {
  return norv::test::have_tool("convert") && norv::test::have_tool("ppmtoilbm") && norv::test::have_tool("ilbmtoppm");
}

// A macro rather than a function because GTEST_SKIP returns from the function it stands in; inside
// a helper it would leave the helper and the test body would run on.
#define REQUIRE_TOOLS() \
  if (!have_tools()) GTEST_SKIP() << "ImageMagick and netpbm are needed"

// Appends the most significant byte first, as the chunk lengths require: 28 becomes 00 00 00 1C.
// The cast keeps the low eight bits of each shifted value.
void append_long(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

struct Chunk {
  // Borrowed, not copied: the characters must live until iff_file has appended them. Literals do;
  // with_mask_rows keeps its own strings for this.
  const char* id;
  std::string data;
};

// A hand-made file: the form head and the chunks, each padded to an even length.
std::string iff_file(const std::vector<Chunk>& chunks, const char* type = "ILBM") {
  // The type goes into the body first because the form's length counts it: a form with no chunks
  // has length 4.
  std::string body = type;
  for (const Chunk& c : chunks) {
    body += c.id;
    // The length is that of the data without the pad byte added below: "odd" is announced as 3
    // bytes but takes 4, so a reader has to round up to find the next chunk.
    append_long(body, static_cast<std::uint32_t>(c.data.size()));
    body += c.data;
    if (c.data.size() % 2 != 0) body.push_back('\0');
  }
  std::string file = "FORM";
  // Counts what follows the first eight bytes, pad bytes included, so the whole file is this value
  // plus 8.
  append_long(file, static_cast<std::uint32_t>(body.size()));
  return file + body;
}

// Builds the data of a BMHD chunk. Arguments left out mean raw rows and no mask; header fields not
// set here keep the defaults of IffBitmapHeader.
std::string bmhd(std::uint16_t width, std::uint16_t height, std::uint8_t planes, std::uint8_t compression = 0,
                 std::uint8_t masking = 0) {
  IffBitmapHeader h;
  h.width = width;
  h.height = height;
  h.planes = planes;
  h.compression = compression;
  h.masking = masking;
  const auto bytes = iff_header_bytes(h);
  return std::string(bytes.begin(), bytes.end());
}

// Takes ints so that values from 0x80 up can be written in braces; where char is signed they would
// be narrowing errors in a list of char.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// The same picture with a mask row after each line's plane rows: raw rows of ones, or packed
// ones as one literal, following the body's own compression.
std::string with_mask_rows(const std::string& file) {
  const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  IffChunkWalker walker(all);
  std::vector<Chunk> chunks;
  std::optional<IffBitmapHeader> header;
  std::vector<std::string> ids;
  while (const auto chunk = walker.next()) {
    // Takes the id from the file itself: a chunk's data is preceded by four id bytes and four
    // length bytes, so the id starts eight bytes back.
    ids.emplace_back(reinterpret_cast<const char*>(chunk->data.data()) - 8, 4);
    std::string data(reinterpret_cast<const char*>(chunk->data.data()), chunk->data.size());
    if (chunk->id == kIffBmhd) {
      header = iff_header_from_bytes(chunk->data.first<kIffBitmapHeaderSize>());
      header->masking = kIffMaskRows;
      const auto h = iff_header_bytes(*header);
      data.assign(h.begin(), h.end());
    } else if (chunk->id == kIffBody) {
      const std::size_t rowBytes = iff_row_bytes(header->width);
      std::string masked;
      std::size_t position = 0;
      std::vector<std::uint8_t> scratch(rowBytes);
      // Lines are stored plane row by plane row, so the mask row goes after the last plane of its
      // own line: with four planes, each line becomes five rows.
      for (int y = 0; y < header->height; ++y) {
        for (int k = 0; k < header->planes; ++k) {
          const std::size_t start = position;
          // A packed row does not say how long it is, so it has to be decoded to find its end. The
          // pixels in scratch are thrown away; what counts is how far position moved, since those
          // packed bytes are copied unchanged.
          if (header->compression != 0) EXPECT_TRUE(unpack_row_cut(chunk->data, position, scratch));
          else position += rowBytes;
          masked.append(data, start, position - start);
        }
        // A literal's control byte is one less than the number of bytes after it. One control byte
        // covers at most 128 bytes, so this holds for rows of up to 1,024 pixels.
        if (header->compression != 0) masked.push_back(static_cast<char>(rowBytes - 1));
        masked.append(rowBytes, '\xFF');
      }
      data = masked;
    }
    chunks.push_back(Chunk{nullptr, data});
  }
  // Done after the walk, when ids no longer grows. Short strings can hold their characters inside
  // the string object, so a reallocation of the vector would leave pointers taken earlier
  // dangling.
  for (std::size_t k = 0; k < chunks.size(); ++k) chunks[k].id = ids[k].c_str();
  return iff_file(chunks);
}

// Each file is probed, described and loaded in the format GetInfo reports, then compared with
// ilbmtoppm's reading of the same file.
TEST_F(IffFormatTest, LoadsWhatNetpbmWritesAsNetpbmDecodesIt) {
  REQUIRE_TOOLS();
  // The colours are cut down to what the planes can index: 2 for one plane, 16 for four, 200 for
  // eight. Dithering is turned off.
  make("two.ppm", {"convert", "@source.ppm", "+dither", "-colors", "2"}, false);
  make("sixteen.ppm", {"convert", "@source.ppm", "+dither", "-colors", "16"}, false);
  make("many.ppm", {"convert", "@source.ppm", "+dither", "-colors", "200"}, false);
  struct Case {
    const char* name;
    std::vector<std::string> make;
    // What GetInfo must report: a palette format up to eight planes, 24-bit colour for twelve and
    // twenty-four.
    DWORD format;
    bool mask = false;
  };
  const Case cases[] = {
      {"planes1.iff", {"ppmtoilbm", "-fixplanes", "1", "-cmethod", "none", "@two.ppm"}, PF_PAL8},
      {"planes1_packed.iff", {"ppmtoilbm", "-fixplanes", "1", "-compress", "@two.ppm"}, PF_PAL8},
      {"planes4.iff", {"ppmtoilbm", "-fixplanes", "4", "-cmethod", "none", "@sixteen.ppm"}, PF_PAL8},
      {"planes4_packed_masked.iff", {"ppmtoilbm", "-fixplanes", "4", "-compress", "@sixteen.ppm"}, PF_PAL8, true},
      {"planes8.iff", {"ppmtoilbm", "-fixplanes", "8", "-cmethod", "none", "@many.ppm"}, PF_PAL8},
      {"planes8_masked.iff", {"ppmtoilbm", "-fixplanes", "8", "-cmethod", "none", "@many.ppm"}, PF_PAL8, true},
      {"planes8_packed.iff", {"ppmtoilbm", "-fixplanes", "8", "-compress", "@many.ppm"}, PF_PAL8},
      {"planes24.iff", {"ppmtoilbm", "-24force", "-cmethod", "none", "@source.ppm"}, PF_RGB24},
      {"planes24_packed.iff", {"ppmtoilbm", "-24force", "-compress", "@source.ppm"}, PF_RGB24},
      {"planes24_packed_masked.iff", {"ppmtoilbm", "-24force", "-compress", "@source.ppm"}, PF_RGB24, true},
      // Twelve planes of four bits a colour, spread over the full range as netpbm does.
      {"planes12.iff", {"ppmtoilbm", "-dcbits", "4", "4", "4", "@source.ppm"}, PF_RGB24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = make(c.name, c.make, true);
    // The masked file replaces the one ppmtoilbm wrote, so both decoders read the version with
    // mask rows and must step over them alike.
    if (c.mask) file = t::write_file(folder_, c.name, with_mask_rows(t::read_bytes(file)));
    EXPECT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, format), netpbm_rgba("ilbmtoppm", file), header.biWidth, 0));
  }
}

// Loads one file in three pixel formats, saves them with and without a chosen depth, and checks
// the layout of the bytes before comparing pixels, both through the translator's own load and
// through ilbmtoppm.
TEST_F(IffFormatTest, SavesDecodeAlikeInNetpbm) {
  REQUIRE_TOOLS();
  ComPtr<IPixvertImage> colour = load(make("colour.iff", {"ppmtoilbm", "-24force", "@source.ppm"}, true), PF_RGB24);
  ASSERT_TRUE(colour);
  ComPtr<IPixvertImage> palette = load(path("colour.iff"), PF_PAL8);
  ASSERT_TRUE(palette);
  ComPtr<IPixvertImage> sixteen = load(path("colour.iff"), PF_RGB555);
  ASSERT_TRUE(sixteen);
  constexpr std::size_t rowBytes = iff_row_bytes(t::kPatternWidth);
  struct Case {
    const char* name;
    // A pointer to the test's own variable, so that the pixel check below can tell by address
    // which picture a case uses.
    const ComPtr<IPixvertImage>* picture;
    // Zero leaves the depth to the picture: the palette picture gives 8 planes, the colour and
    // 16-bit ones 24. The flags 0x08 and 0x20 force 8 and 24 planes.
    LONG depth;
    int planes;
  };
  const Case cases[] = {
      {"ours8.iff", &palette, 0, 8},
      {"ours8_chosen.iff", &colour, 0x08, 8},
      {"ours24.iff", &colour, 0, 24},
      {"ours24_chosen.iff", &palette, 0x20, 24},
      {"ours_from16.iff", &sixteen, 0, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    ASSERT_EQ(save_picture(file, c.picture->get(), c.depth), S_OK);
    const std::string saved = t::read_bytes(file);
    // The size of raw plane rows with no mask rows. As the file size has to match exactly, this
    // also pins down that saves are neither packed nor masked.
    const std::size_t body = rowBytes * static_cast<std::size_t>(c.planes) * t::kPatternHeight;
    // 12 bytes of form head with its type, 28 for BMHD (8 of head, 20 of data), for eight planes 8
    // + 768 for a map of 256 three-byte colours, and 8 for the body's head. All parts are even, so
    // no pad bytes enter the sum.
    const std::size_t size = 12 + 28 + (c.planes == 8 ? 8 + 768 : 0) + 8 + body;
    ASSERT_EQ(saved.size(), size);
    EXPECT_EQ(saved.substr(0, 4), "FORM");
    EXPECT_EQ(saved.substr(4, 4), std::string({static_cast<char>((size - 8) >> 24), static_cast<char>((size - 8) >> 16),
                                                static_cast<char>((size - 8) >> 8), static_cast<char>(size - 8)}));
    EXPECT_EQ(saved.substr(8, 8), "ILBMBMHD");
    // BMHD data starts at 20, after the 12-byte form head and the 8-byte chunk head. The plane
    // count is at offset 8 in it, behind four two-byte fields.
    EXPECT_EQ(saved[20 + 8], static_cast<char>(c.planes));
    EXPECT_EQ(saved.find("CMAP") != std::string::npos, c.planes == 8);
    const std::vector<std::uint8_t> back = rgba_of(file, PF_RGB24);
    // True for the palette picture at either depth and for the colour picture saved as 24 planes.
    // Colour reduced to a palette and the 16-bit picture are left out, as their saved pixels need
    // not equal the source; those are held against netpbm alone.
    if (c.picture != &sixteen && (c.depth == 0 || c.picture == &palette)) {
      EXPECT_TRUE(t::rgba_agree(back, t::picture_rgba(bitmap(*c.picture)), t::kPatternWidth, 0));
    }
    EXPECT_TRUE(t::rgba_agree(back, netpbm_rgba("ilbmtoppm", file), t::kPatternWidth, 0));
  }
}

// The expected pixels are written out by hand, so this test needs no outside tools and runs where
// the netpbm ones are skipped.
TEST_F(IffFormatTest, HandMadeFilesLoadAsTheirHeadersSay) {
  // Two entries: index 0 is (10, 20, 30) and index 1 is (40, 50, 60).
  const std::string map = bytes({10, 20, 30, 40, 50, 60});
  std::string map300;
  // Entry 255 is (255, 0, 0), while the last entry, 299, is (43, 0, 212), so taking the wrong end
  // of an overlong map shows in the colour.
  for (int k = 0; k < 300; ++k) map300 += bytes({k % 256, 0, 255 - k % 256});
  struct Case {
    const char* name;
    std::string bytes;
    DWORD format;
    std::vector<std::uint8_t> rgba;  // top row first
  };
  // In the first case 0xA0 is 101 followed by zeros, so the pixels take entries 1, 0, 1. With
  // compression 2, control 0x01 copies two bytes and 0x40 gives entries 0, 1. In the twelve-plane
  // case planes 0 to 4 and plane 11 are set: red has all four bits, green its lowest and blue its
  // highest, and each value is multiplied by 17.
  const Case cases[] = {
      // One plane: bit 7 is the first pixel; 10 pixels take one word a row.
      {"one plane, two colours", iff_file({{"BMHD", bmhd(3, 1, 1)}, {"CMAP", map}, {"BODY", bytes({0xA0, 0})}}), PF_PAL8,
       {40, 50, 60, 255, 10, 20, 30, 255, 40, 50, 60, 255}},
      // Control -128 is no code; a run of 4 into a 2-byte row is cut there.
      {"no-code byte and a cut run", iff_file({{"BMHD", bmhd(16, 2, 1, 1)}, {"CMAP", map},
                                               {"BODY", bytes({0x80, 0xFD, 0xFF, 0x01, 0x00, 0x00})}}),
       PF_PAL8, [] {
         // 0xFD repeats 0xFF four times, but the row holds two bytes: the first row is all entry
         // 1, and the literal 0x01 0x00 0x00 fills the second with entry 0. Had the surplus run
         // over, the second row would also show entry 1.
         std::vector<std::uint8_t> v;
         for (int k = 0; k < 16; ++k) v.insert(v.end(), {40, 50, 60, 255});
         for (int k = 0; k < 16; ++k) v.insert(v.end(), {10, 20, 30, 255});
         return v;
       }()},
      // Compression 2 is read as ByteRun1 too; an odd-length chunk before the body is skipped
      // with its pad byte.
      {"other compression, odd chunk", iff_file({{"BMHD", bmhd(2, 1, 1, 2)}, {"CMAP", map}, {"ANNO", "odd"},
                                                 {"BODY", bytes({0x01, 0x40, 0x00})}}),
       PF_PAL8, {10, 20, 30, 255, 40, 50, 60, 255}},
      // 300 colours: index 255 takes the 256th entry.
      {"a colour map of 300 entries", iff_file({{"BMHD", bmhd(1, 1, 8)}, {"CMAP", map300},
                                                {"BODY", bytes({0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0})}}),
       PF_PAL8, {255, 0, 0, 255}},
      // Twelve planes: red 15, green 1, blue 8 become 255, 17, 136.
      {"twelve planes are scaled", iff_file({{"BMHD", bmhd(1, 1, 12)},
                                             {"BODY", bytes({0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0, 0, 0, 0, 0,
                                                             0, 0, 0, 0, 0, 0, 0, 0x80, 0})}}),
       PF_RGB24, {255, 17, 136, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "hand.iff", c.bytes);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, format), c.rgba, header.biWidth, 0));
  }
}

// The three calls look to different depths: Open goes by the form and its type, GetInfo also needs
// a full header, and Load4 needs a map where there is a palette, a complete body and a plane count
// it can decode.
TEST_F(IffFormatTest, ProbeAndDamagedFiles) {
  const std::string map = bytes({10, 20, 30, 40, 50, 60});
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT probe, info, load;
    // The format GetInfo leaves behind; zero in the cases where it fails.
    DWORD reported = 0;
  };
  // Sixty bytes keep two of the map's six: 12 of form head, 28 of BMHD, 10 of BODY, 8 of CMAP
  // head. In the packed case 0xFF 1 fills the first of four rows, then a literal of two lacks its
  // bytes. The raw body has 3 of the 8 bytes it needs. The huge picture needs 8,192 bytes for one
  // plane row and gets a single run of 128.
  const Case cases[] = {
      {"another form type", iff_file({{"BMHD", bmhd(1, 1, 1)}, {"CMAP", map}, {"BODY", bytes({0, 0})}}, "8SVX"), S_FALSE,
       E_FAIL, E_FAIL},
      {"not a form", "LIST" + iff_file({}).substr(4), S_FALSE, E_FAIL, E_FAIL},
      {"ten planes", iff_file({{"BMHD", bmhd(1, 1, 10)}, {"BODY", std::string(20, '\0')}}), S_OK, S_OK, E_FAIL, PF_RGB24},
      {"thirty-two planes", iff_file({{"BMHD", bmhd(1, 1, 32)}, {"BODY", std::string(64, '\0')}}), S_OK, S_OK, E_FAIL,
       PF_RGBA32},
      {"no body", iff_file({{"BMHD", bmhd(1, 1, 1)}, {"CMAP", map}}), S_OK, S_OK, E_FAIL, PF_PAL8},
      {"no header", iff_file({{"CMAP", map}, {"BODY", bytes({0, 0})}}), S_OK, E_FAIL, E_FAIL},
      {"header cut short", iff_file({{"BMHD", bmhd(1, 1, 1).substr(0, 10)}, {"BODY", bytes({0, 0})}}), S_OK, E_FAIL, E_FAIL},
      {"palette without a map", iff_file({{"BMHD", bmhd(1, 1, 1)}, {"BODY", bytes({0, 0})}}), S_OK, S_OK, E_FAIL, PF_PAL8},
      {"body cut short", iff_file({{"BMHD", bmhd(16, 4, 1)}, {"CMAP", map}, {"BODY", bytes({0, 0, 0})}}), S_OK, S_OK, E_FAIL,
       PF_PAL8},
      {"packed body ends early", iff_file({{"BMHD", bmhd(16, 4, 1, 1)}, {"CMAP", map}, {"BODY", bytes({0xFF, 1, 0x01})}}),
       S_OK, S_OK, E_FAIL, PF_PAL8},
      {"map cut by the file's end", iff_file({{"BMHD", bmhd(1, 1, 1)}, {"BODY", bytes({0, 0})}, {"CMAP", map}}).substr(0, 60),
       S_OK, S_OK, E_FAIL, PF_PAL8},
      {"huge picture, tiny body", iff_file({{"BMHD", bmhd(65535, 65535, 24, 1)}, {"BODY", bytes({0x81, 0})}}), S_OK, S_OK,
       E_FAIL, PF_RGB24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "damaged.iff", c.bytes);
    EXPECT_EQ(format_->Open(file.c_str()), c.probe);
    DWORD format = 0;
    // A null header is accepted when the caller wants just the pixel format.
    EXPECT_EQ(format_->GetInfo(file.c_str(), nullptr, &format), c.info);
    EXPECT_EQ(format, c.reported);
    ComPtr<IPixvertImage2> image;
    EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr), c.load);
    EXPECT_FALSE(image);
  }
}

// One row of two pixels takes 2 bytes, so six bytes make the three rows. A stopped load answers
// E_FAIL and gives no picture; a stopped save answers E_ABORT.
TEST_F(IffFormatTest, StoppedLoadAndSaveClaimNothing) {
  const std::string map = bytes({10, 20, 30, 40, 50, 60});
  const std::string file = t::write_file(folder_, "stopped.iff",
                                         iff_file({{"BMHD", bmhd(2, 3, 1)}, {"CMAP", map}, {"BODY", std::string(6, '\x40')}}));
  t::StoppingProgress stop(2, S_FALSE);
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), &stop), E_FAIL);
  EXPECT_FALSE(image);
  // Progress that was begun must be ended on the stopped path too, or a caller's progress display
  // would stay open.
  EXPECT_EQ(stop.begun, stop.ended);
  ComPtr<IPixvertImage> picture = load(file, PF_PAL8);
  ASSERT_TRUE(picture);
  t::StoppingProgress stopSave(2, S_FALSE);
  const std::string saved = path("stopped_save.iff");
  EXPECT_EQ(save_picture(saved, picture.get(), 0, std::nullopt, stopSave.as_argument()), E_ABORT);
  // A stopped save must not leave a partly written file under the target name.
  EXPECT_FALSE(std::filesystem::exists(saved));
}

TEST_F(IffFormatTest, ChoicesAndInfo) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  LONG mask = 0;
  EXPECT_EQ(info->GetDepthMask(&mask), S_OK);
  // The sum of 0x08 and 0x20, the two depths that SetDepth accepts below; other flags are answered
  // with S_FALSE rather than an error.
  EXPECT_EQ(mask, 0x28);
  for (LONG flag : {0x08, 0x20}) EXPECT_EQ(info->SetDepth(flag), S_OK) << flag;
  for (LONG flag : {0x04, 0x10, 0x40}) EXPECT_EQ(info->SetDepth(flag), S_FALSE) << flag;
  EXPECT_EQ(info->SetCompressionValue(1), S_FALSE);
  EXPECT_EQ(info->SetCompressionValue(0), S_OK);
  // Row bytes are even: 10 pixels take 2 bytes a plane row, 17 take 4.
  EXPECT_EQ(iff_row_bytes(10), 2u);
  EXPECT_EQ(iff_row_bytes(17), 4u);
  const std::string file =
      t::write_file(folder_, "info.iff", iff_file({{"BMHD", bmhd(17, 3, 24)}, {"BODY", std::string(4 * 24 * 3, '\0')}}));
  BITMAPINFOHEADER header{};
  DWORD format = 0;
  ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
  EXPECT_EQ(format, PF_RGB24);
  EXPECT_EQ(header.biWidth, 17);
  EXPECT_EQ(header.biHeight, 3);
  EXPECT_EQ(header.biBitCount, 24);
  // 17 pixels of 3 bytes over 3 rows, 153 bytes: the reported size leaves out the row padding,
  // which would make it 156.
  EXPECT_EQ(header.biSizeImage, 17u * 3 * 3);
}

}  // namespace
