/*
 * Checks how Dib reads and writes BMP files, first against its own output and then against
 * ImageMagick, netpbm and Pillow. Damaged files are built as byte buffers from one good file and
 * read from memory, where each must give its own error code and leave the Dib empty. For tool-made
 * files, the picture read by Dib is compared with what an outside decoder makes of the same file,
 * once as written and once with its rows flipped to top-down. Files written by Dib take the
 * opposite way through those decoders. Both directions end in the same pixel comparison, and tests
 * that need a tool are skipped without it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bmp_io.h"
#include "dib_test_pictures.h"
#include "foundation/dib.h"
#include "norv/test_support.h"
#include "win/file.h"

namespace {

using dibtest::Picture;
using dibtest::Rgb;
namespace fs = std::filesystem;

// Reads a little-endian value; at + 3 must lie inside the vector. The top byte is widened to
// unsigned first, as shifting a byte of 0x80 or more by 24 would not fit an int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
// Overwrites four bytes in place, lowest first, and never grows the vector. A height of -3 is
// stored as FD FF FF FF.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Feeds bytes straight to the reader, so damaged variants need no file on disk. Returns the
// reader's code, 0 for success.
int read_memory(const std::vector<std::uint8_t>& bytes, Dib& dib) {
  norv::foundation::dib::MemorySource source(bytes);
  return norv::foundation::dib::read_bmp(source, dib);
}

// A valid 8-bit 3 x 2 BMP, the base of the damaged variants.
std::vector<std::uint8_t> small_bmp(int bits = 8) {
  // At 8 bits a row of 3 pixels is padded to 4 bytes, and the fill covers the padding too: row 0
  // holds 0 to 3 and row 1 holds 10 to 13.
  Dib dib(3, 2, bits);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < dib.GetStride(); ++i) dib.Row(y)[i] = static_cast<std::uint8_t>(i + 10 * y);
  // Goes through a real file so that the bytes are exactly those WriteBMPFile produces.
  auto path = norv::test::fresh_dir("small") / "small.bmp";
  EXPECT_EQ(dib.WriteBMPFile(path.c_str()), 0);
  return dibtest::read_bytes(path);
}

TEST(DibBmp, WrittenLayout) {
  // A 3-pixel row takes 9 bytes, padded to 12, so the file is 14 + 40 + 2 * 12 = 78 bytes. Offset
  // 2 holds the file size, 10 the start of the pixels and 14 the size of the info header.
  auto rgb = small_bmp(24);
  EXPECT_EQ(rgb.size(), 78u);
  EXPECT_EQ(le32(rgb, 2), 78u);
  EXPECT_EQ(le32(rgb, 10), 54u);
  EXPECT_EQ(le32(rgb, 14), 40u);
  // At 8 bits a table of 256 four-byte entries follows the headers: 54 + 1024 = 1078. Two rows of
  // 4 bytes come after it.
  auto indexed = small_bmp(8);
  EXPECT_EQ(le32(indexed, 10), 1078u);
  EXPECT_EQ(indexed.size(), 1078u + 8u);
}

TEST(DibBmp, RoundTripKeepsPixelsAndTable) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    // A width of 13 leaves padding at the end of the rows in every depth here except 32.
    Dib dib(13, 5, bits);
    for (int y = 0; y < 5; ++y)
      for (int i = 0; i < dib.GetStride(); ++i) dib.Row(y)[i] = static_cast<std::uint8_t>(i * 13 + y * 7);
    // Entry 1 exists even at 1 bit. Depths above 8 have no table, which the null check covers.
    if (dib.GetColourTable()) dib.GetColourTable()[1] = {1, 2, 3, 0};
    auto path = norv::test::fresh_dir("round") / "r.bmp";
    ASSERT_EQ(dib.WriteBMPFile(path.c_str()), 0);
    Dib back;
    ASSERT_EQ(back.ReadBMPFile(path.c_str()), 0) << bits;
    EXPECT_EQ(back.GetBitCount(), bits);
    EXPECT_EQ(back.GetHeight(), 5);
    // Compares the whole image, padding included, since the fill above wrote to the padding as
    // well.
    EXPECT_EQ(std::memcmp(back.GetBits(), dib.GetBits(), dib.GetInfo()->bmiHeader.biSizeImage), 0) << bits;
    if (bits <= 8) {
      EXPECT_EQ(std::memcmp(back.GetColourTable(), dib.GetColourTable(), dib.GetColourTableSize()), 0) << bits;
    }
  }
}

TEST(DibBmp, FileErrors) {
  Dib dib;
  EXPECT_EQ(dib.ReadBMPFile((norv::test::root() / "missing.bmp").c_str()), 1);
  // An empty Dib is refused with -1, and the last check shows that no file was created for it.
  EXPECT_EQ(Dib().WriteBMPFile((norv::test::root() / "empty.bmp").c_str()), -1);
  // Failing to open gives 1, for writing as for reading.
  EXPECT_EQ(Dib(2, 2).WriteBMPFile((norv::test::root() / "no-such-folder" / "x.bmp").c_str()), 1);
  EXPECT_FALSE(fs::exists(norv::test::root() / "empty.bmp"));
}

// Files are opened through the layer, so another opener's share mode holds, and a save
// replaces the old file whole, leaving nothing else in the folder.
TEST(DibBmp, FilesHonourShareModesAndSavesReplaceWhole) {
  auto dir = norv::test::fresh_dir("share");
  const std::string path = (dir / "picture.bmp").string();
  Dib picture(3, 2, 24);
  ASSERT_EQ(picture.WriteBMPFile(path.c_str()), 0);
  // The second picture differs in size, so a width of 5 on reading back proves that the first one
  // was replaced.
  ASSERT_EQ(Dib(5, 4, 24).WriteBMPFile(path.c_str()), 0);
  Dib back;
  ASSERT_EQ(back.ReadBMPFile(path.c_str()), 0);
  EXPECT_EQ(back.GetWidth(), 5);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A share mode of 0 shuts out other openers while the handle lives, and the reader then reports
  // 1, as for a missing file.
  HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  EXPECT_EQ(back.ReadBMPFile(path.c_str()), 1);
  // The handle has to be closed before the next read, which shows that the file itself was never
  // the problem.
  CloseHandle(exclusive);
  EXPECT_EQ(back.ReadBMPFile(path.c_str()), 0);
  EXPECT_EQ(back.ReadBMPFile(dir.string().c_str()), 1);  // a folder is not a picture
}

TEST(DibBmp, DamagedFilesFailAndLeaveTheDibEmpty) {
  // A sound file of 1086 bytes: 54 of headers, a table of 1024 and 8 of pixels.
  const auto good = small_bmp();
  // The codes tell the stages apart: 2 for a cut file header, 3 for a wrong type, 4 for header
  // values the reader refuses, 5 for data that ends before the headers say it should. A height of
  // 3 needs 12 bytes of pixels where 8 exist, so it gives 5. The 60000 by 60000 picture gives 4
  // instead, being refused for its size alone.
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    int code;
  } cases[] = {
      {"type BA", [](auto& b) { b[1] = 'A'; }, 3},
      {"short file header", [](auto& b) { b.resize(10); }, 2},
      {"short info header", [](auto& b) { b.resize(30); }, 5},
      {"core header", [](auto& b) { put32(b, 14, 12); }, 4},
      {"odd header size", [](auto& b) { put32(b, 14, 64); }, 4},
      {"two planes", [](auto& b) { b[26] = 2; }, 4},
      {"depth 2", [](auto& b) { b[28] = 2; }, 4},
      {"RLE8", [](auto& b) { put32(b, 30, 1); }, 4},
      {"bitfields at 8 bits", [](auto& b) { put32(b, 30, 3); }, 4},
      {"zero width", [](auto& b) { put32(b, 18, 0); }, 4},
      {"negative width", [](auto& b) { put32(b, 18, 0xFFFFFFFF); }, 4},
      {"zero height", [](auto& b) { put32(b, 22, 0); }, 4},
      {"too many colours", [](auto& b) { put32(b, 46, 257); }, 4},
      {"offset inside header", [](auto& b) { put32(b, 10, 40); }, 4},
      {"huge picture", [](auto& b) { put32(b, 18, 60000), put32(b, 22, 60000); }, 4},
      {"picture larger than file", [](auto& b) { put32(b, 22, 3); }, 5},
      {"top-down larger than file", [](auto& b) { put32(b, 22, std::uint32_t(-3)); }, 5},
      {"truncated pixels", [](auto& b) { b.pop_back(); }, 5},
      {"truncated table", [](auto& b) { b.resize(200); }, 5},
  };
  for (const auto& c : cases) {
    // Each case damages its own copy, so no case sees another's change.
    auto bytes = good;
    c.damage(bytes);
    // Starts out as a 4 by 4 picture, so being empty afterwards shows that the failed read cleared
    // it.
    Dib dib(4, 4);
    EXPECT_EQ(read_memory(bytes, dib), c.code) << c.name;
    EXPECT_TRUE(dib.IsEmpty()) << c.name;
  }
}

TEST(DibBmp, ShortColourTableEndsAtThePixels) {
  // A 4-bit file declaring 16 colours but with room for only 2 before its pixels.
  Dib source(4, 1, 4);
  // Each byte holds two pixels, the left one in the high half, so the row reads 0, 1, 1, 0.
  source.Row(0)[0] = 0x01;
  source.Row(0)[1] = 0x10;
  source.GetColourTable()[1] = {10, 20, 30, 0};
  auto path = norv::test::fresh_dir("short") / "s.bmp";
  ASSERT_EQ(source.WriteBMPFile(path.c_str()), 0);
  auto full = dibtest::read_bytes(path);
  // Keeps the 54 header bytes and two table entries of 4 bytes. The other 14 entries are dropped,
  // and the pixels, which began at 54 + 64, are joined on directly.
  std::vector<std::uint8_t> bytes(full.begin(), full.begin() + 54 + 8);
  bytes.insert(bytes.end(), full.begin() + 54 + 64, full.end());
  // The header must point at the moved pixels, now at 62 instead of 118.
  put32(bytes, 10, 54 + 8);
  Dib dib;
  ASSERT_EQ(read_memory(bytes, dib), 0);
  // Red is the third byte of a table entry, after blue and green.
  EXPECT_EQ(dib.GetColourTable()[1].rgbRed, 30);
  EXPECT_EQ(dib.GetColourTable()[2].rgbRed, 0);
  // Finding the second pixel byte in its place shows that the pixels were read from the new
  // offset.
  EXPECT_EQ(dib.Row(0)[1], 0x10);
}

// Rewrites a bottom-up file as the same picture stored top-down.
std::vector<std::uint8_t> as_top_down(std::vector<std::uint8_t> bytes) {
  // Expects a positive height, that is, a file stored bottom-up.
  const std::int32_t width = static_cast<std::int32_t>(le32(bytes, 18));
  const std::int32_t height = static_cast<std::int32_t>(le32(bytes, 22));
  const int bits = bytes[28] | (bytes[29] << 8);
  // Read from the file instead of computed, since header and table sizes differ between the tools.
  const std::size_t offset = le32(bytes, 10);
  // Rounds a row up to whole 4-byte units: 13 pixels of 24 bits are 312 bits, (312 + 31) / 32 = 10
  // units, so 40 bytes.
  const std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
  // Starts as a full copy, which keeps headers, table and any trailing bytes. Rows are then taken
  // from the untouched original, so no row is overwritten before it is read.
  std::vector<std::uint8_t> flipped = bytes;
  for (int r = 0; r < height; ++r)
    std::memcpy(&flipped[offset + r * stride], &bytes[offset + (height - 1 - r) * stride], stride);
  // A negative height is how BMP marks rows stored from the top.
  put32(flipped, 22, static_cast<std::uint32_t>(-height));
  return flipped;
}

// ---- Files made by outside tools, against the tools' own decoders ----

enum class Decoder { kImageMagick, kNetpbm, kPil };

// Has an outside program turn the file into a PNM picture on its standard output and parses that.
// Gives nothing when the program fails.
std::optional<Picture> decode(Decoder decoder, const fs::path& file) {
  std::string out;
  int status = -1;
  switch (decoder) {
    case Decoder::kImageMagick:
      status = norv::test::run_tool({"convert", file.string(), "-depth", "8", "ppm:-"}, &out);
      break;
    case Decoder::kNetpbm:
      status = norv::test::run_tool({"bmptopnm", file.string()}, &out);
      break;
    case Decoder::kPil:
      // The script writes the PPM header itself and then the raw pixels, through the binary buffer
      // because they are not text.
      status = norv::test::run_tool(
          {"/usr/bin/python3", "-c",
           "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]).convert('RGB')\n"
           "sys.stdout.buffer.write(b'P6\\n%d %d\\n255\\n' % im.size + im.tobytes())",
           file.string()},
          &out);
      break;
  }
  if (status != 0) return std::nullopt;
  return dibtest::parse_pnm(out);
}

// Compares at the precision the Dib holds: 16-bit pixels keep 5 (or 6) bits per component.
void expect_same_picture(const Dib& dib, const Picture& expected, const std::string& name) {
  // Sizes are checked first, as the loops below would otherwise index one picture by the other's
  // size. A failure here leaves only this function; the calling test goes on.
  ASSERT_EQ(dib.GetWidth(), expected.width) << name;
  ASSERT_EQ(dib.Rows(), expected.height) << name;
  const bool rgb565 = dib.GetBitCount() == 16 && dib.GetInfo()->bmiHeader.biCompression == BI_BITFIELDS;
  int differing = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      Rgb want = expected.at(x, y);
      // Brings the decoder's 8-bit values down to the stored precision: 200 becomes 25 in five
      // bits, or 50 for green in six.
      if (dib.GetBitCount() == 16) want = {want.r >> 3, want.g >> (rgb565 ? 2 : 3), want.b >> 3};
      Rgb got = dibtest::dib_colour(dib, x, y);
      // The counter moves only on a mismatch, so just the first one is printed in detail while the
      // total is still checked at the end.
      if (!(got == want) && differing++ == 0)
        ADD_FAILURE() << name << ": first difference at (" << x << ", " << y << "): " << got.r << "," << got.g << ","
                      << got.b << " against " << want.r << "," << want.g << "," << want.b;
    }
  }
  EXPECT_EQ(differing, 0) << name;
}

// One file to be made by an outside tool. The name does more than label the case: a "netpbm"
// prefix with at most 4 bits makes the test reduce the colours beforehand.
struct ToolCase {
  const char* name;
  std::vector<std::string> make;  // {src} and {out} stand for the files
  Decoder decoder;
  // The depth the Dib must report after reading, which also shows that the tool wrote the intended
  // format.
  int bits;
};

// Fills in the paths wherever a placeholder stands, also inside a longer argument such as
// "BMP3:{out}" or a shell command. Both placeholders are 5 characters long, which the replacement
// relies on. The paths themselves must not contain one, as the search starts over after each
// replacement.
std::vector<std::string> expand(const std::vector<std::string>& args, const fs::path& src, const fs::path& out) {
  std::vector<std::string> result;
  for (auto a : args) {
    for (auto [key, value] : {std::pair{"{src}", src.string()}, std::pair{"{out}", out.string()}})
      for (auto at = a.find(key); at != std::string::npos; at = a.find(key)) a.replace(at, 5, value);
    result.push_back(a);
  }
  return result;
}

// gtest finds this by argument type and prints the name in its messages instead of the raw bytes
// of the struct.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

// A program given by absolute path is looked for on disk, any other through have_tool.
bool have_program(const std::string& program) {
  return program.starts_with("/") ? fs::exists(program) : norv::test::have_tool(program);
}

class DibBmpTools : public testing::TestWithParam<ToolCase> {};

TEST_P(DibBmpTools, ReadsLikeTheToolsOwnDecoder) {
  const ToolCase& c = GetParam();
  // Every case needs convert, whatever tool made its file, because the top-down copy is decoded
  // with ImageMagick.
  for (const char* tool : {"convert", "ppmtobmp", "/usr/bin/python3"})
    if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
  auto dir = norv::test::fresh_dir("tools");
  auto src = dir / "src.ppm";
  auto out = dir / "out.bmp";
  dibtest::write_ppm(src, dibtest::sample_picture());
  if (std::string(c.name).starts_with("netpbm") && c.bits <= 4) {
    // netpbm's writer needs the colours reduced first.
    std::string reduced;
    // Limits the source to as many colours as the depth can index: 4 bits allow 16.
    ASSERT_EQ(norv::test::run_tool({"pnmquant", std::to_string(1 << c.bits), src.string()}, &reduced), 0);
    dibtest::write_bytes(src, std::vector<std::uint8_t>(reduced.begin(), reduced.end()));
  }
  ASSERT_EQ(norv::test::run_tool(expand(c.make, src, out)), 0);
  // The reference is the tool's own reading of the finished file, not the source picture, because
  // reducing colours or depth has already changed the pixels.
  auto expected = decode(c.decoder, out);
  ASSERT_TRUE(expected);

  Dib dib;
  ASSERT_EQ(dib.ReadBMPFile(out.c_str()), 0);
  EXPECT_EQ(dib.GetBitCount(), c.bits);
  // The height must come out positive here, and again for the top-down copy below.
  EXPECT_GT(dib.GetHeight(), 0);
  expect_same_picture(dib, *expected, c.name);

  auto top_down = dir / "top_down.bmp";
  dibtest::write_bytes(top_down, as_top_down(dibtest::read_bytes(out)));
  auto expected_top_down = decode(Decoder::kImageMagick, top_down);
  ASSERT_TRUE(expected_top_down);
  Dib flipped;
  ASSERT_EQ(flipped.ReadBMPFile(top_down.c_str()), 0);
  EXPECT_GT(flipped.GetHeight(), 0);
  // The flipped file shows the same picture, so the earlier reference still holds. The comparison
  // after it uses ImageMagick's reading of the flipped file, which also confirms that as_top_down
  // made a proper one.
  expect_same_picture(flipped, *expected, std::string(c.name) + " top-down");
  expect_same_picture(flipped, *expected_top_down, std::string(c.name) + " top-down, as decoded");
}

// Common start of the Pillow scripts: the source is argument 1 and the target argument 2. The
// final newline lets each case add its own statement on a new line.
const std::string kPil = "from PIL import Image\nimport sys\nim=Image.open(sys.argv[1])\n";

// The indexed ImageMagick cases turn compression off, since the reader refuses run-length data.
// Cases that need a pipe or redirection go through sh. Case names become part of the test names,
// so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, DibBmpTools,
    testing::Values(
        ToolCase{"im_bmp3_1", {"convert", "{src}", "-colors", "2", "-compress", "none", "BMP3:{out}"}, Decoder::kImageMagick, 1},
        ToolCase{"im_bmp3_4", {"convert", "{src}", "-colors", "16", "-compress", "none", "BMP3:{out}"}, Decoder::kImageMagick, 4},
        ToolCase{"im_bmp3_8", {"convert", "{src}", "-colors", "100", "-compress", "none", "BMP3:{out}"}, Decoder::kImageMagick, 8},
        ToolCase{"im_bmp3_24", {"convert", "{src}", "BMP3:{out}"}, Decoder::kImageMagick, 24},
        ToolCase{"im_bmp3_32", {"convert", "{src}", "-alpha", "set", "-define", "bmp3:alpha=true", "BMP3:{out}"}, Decoder::kImageMagick, 32},
        ToolCase{"im_bmp_1", {"convert", "{src}", "-colors", "2", "-compress", "none", "BMP:{out}"}, Decoder::kImageMagick, 1},
        ToolCase{"im_bmp_4", {"convert", "{src}", "-colors", "16", "-compress", "none", "BMP:{out}"}, Decoder::kImageMagick, 4},
        ToolCase{"im_bmp_8", {"convert", "{src}", "-colors", "100", "-compress", "none", "BMP:{out}"}, Decoder::kImageMagick, 8},
        ToolCase{"im_bmp_16_555", {"convert", "{src}", "-define", "bmp:subtype=RGB555", "BMP:{out}"}, Decoder::kImageMagick, 16},
        ToolCase{"im_bmp_16_565", {"convert", "{src}", "-define", "bmp:subtype=RGB565", "BMP:{out}"}, Decoder::kImageMagick, 16},
        ToolCase{"im_bmp_24", {"convert", "{src}", "BMP:{out}"}, Decoder::kImageMagick, 24},
        ToolCase{"im_bmp_32", {"convert", "{src}", "-alpha", "set", "-channel", "A", "-fx", "0.5", "BMP:{out}"}, Decoder::kImageMagick, 32},
        ToolCase{"netpbm_1", {"sh", "-c", "ppmtobmp -bpp 1 {src} > {out}"}, Decoder::kNetpbm, 1},
        ToolCase{"netpbm_4", {"sh", "-c", "ppmtobmp -bpp 4 {src} > {out}"}, Decoder::kNetpbm, 4},
        ToolCase{"netpbm_8", {"sh", "-c", "pnmquant 200 {src} | ppmtobmp -bpp 8 > {out}"}, Decoder::kNetpbm, 8},
        ToolCase{"netpbm_24", {"sh", "-c", "ppmtobmp -bpp 24 {src} > {out}"}, Decoder::kNetpbm, 24},
        ToolCase{"pil_1", {"/usr/bin/python3", "-c", kPil + "im.convert('1').save(sys.argv[2])", "{src}", "{out}"}, Decoder::kPil, 1},
        ToolCase{"pil_8_grey", {"/usr/bin/python3", "-c", kPil + "im.convert('L').save(sys.argv[2])", "{src}", "{out}"}, Decoder::kPil, 8},
        ToolCase{"pil_8_palette", {"/usr/bin/python3", "-c", kPil + "im.convert('P', palette=Image.ADAPTIVE, colors=40).save(sys.argv[2])", "{src}", "{out}"}, Decoder::kPil, 8},
        ToolCase{"pil_24", {"/usr/bin/python3", "-c", kPil + "im.save(sys.argv[2])", "{src}", "{out}"}, Decoder::kPil, 24},
        ToolCase{"pil_32", {"/usr/bin/python3", "-c", kPil + "a=im.convert('RGBA'); a.putalpha(128); a.save(sys.argv[2])", "{src}", "{out}"}, Decoder::kPil, 32}),
    [](const testing::TestParamInfo<ToolCase>& param) { return std::string(param.param.name); });

// ImageMagick's BMP3 writer marks 16-bit files BI_BITFIELDS without room for the masks; the
// reader refuses them rather than take pixels for masks.
TEST(DibBmp, BitfieldsWithoutMasksAreRefused) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "convert is not installed";
  auto dir = norv::test::fresh_dir("bmp3_16");
  dibtest::write_ppm(dir / "src.ppm", dibtest::sample_picture());
  ASSERT_EQ(norv::test::run_tool({"convert", (dir / "src.ppm").string(), "-define", "bmp:subtype=RGB555",
                                  "BMP3:" + (dir / "out.bmp").string()}),
            0);
  Dib dib;
  // The same code as for other header values the reader refuses.
  EXPECT_EQ(dib.ReadBMPFile((dir / "out.bmp").c_str()), 4);
}

// ---- Files we write, read by the outside tools ----

TEST(DibBmp, WrittenFilesReadBackInTheTools) {
  for (auto decoder : {Decoder::kImageMagick, Decoder::kNetpbm}) {
    // Skipping ends the whole test, so with convert missing the netpbm half does not run either.
    if (!norv::test::have_tool(decoder == Decoder::kImageMagick ? "convert" : "bmptopnm"))
      GTEST_SKIP() << "tool missing";
    for (int bits : {1, 4, 8, 16, 24, 32}) {
      // Rows of 23 pixels need padding in every depth but 32, so the decoders must agree with the
      // writer on the row length.
      Dib dib(23, 7, bits);
      // Fills every entry the depth can index. The casts wrap, so entry 100 gets a blue of 700 -
      // 512 = 188.
      if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i)
          dib.GetColourTable()[i] = {BYTE(i * 7), BYTE(255 - i), BYTE(i * 3 + 1), 0};
      for (int y = 0; y < 7; ++y)
        for (int i = 0; i < dib.GetStride(); ++i) dib.Row(y)[i] = static_cast<std::uint8_t>(i * 29 + y * 61 + 5);
      if (bits == 16)
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 23; ++x) dib.Row(y)[2 * x + 1] &= 0x7F;  // 5-5-5 leaves the top bit clear
      // The fourth byte of a 32-bit pixel is not one of the three colours, so the pattern's value
      // there is cleared before writing.
      if (bits == 32)
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 23; ++x) dib.Row(y)[4 * x + 3] = 0;
      auto path = norv::test::fresh_dir("written") / "ours.bmp";
      ASSERT_EQ(dib.WriteBMPFile(path.c_str()), 0);
      auto decoded = decode(decoder, path);
      ASSERT_TRUE(decoded) << bits;
      // Here the tool's reading serves as the reference for the Dib that was written, and the
      // label names the decoder and the depth.
      expect_same_picture(dib, *decoded, (decoder == Decoder::kImageMagick ? "ImageMagick " : "netpbm ") +
                                             std::to_string(bits));
    }
  }
}

}  // namespace
