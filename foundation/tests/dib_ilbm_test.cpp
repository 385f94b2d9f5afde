/*
 * Builds small IFF ILBM files in memory, reads them with read_ilbm and checks the pixels or the
 * result code. Chunks are made first and then joined by form, so a test can reorder, shorten or
 * leave out one part and keep the rest valid. The parameterised tests take files from ppmtoilbm
 * instead and compare the Dib pixel by pixel with what ilbmtoppm decodes; they are skipped when
 * one of the tools is not installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dib_test_pictures.h"
#include "foundation/dib.h"
#include "foundation/ilbm.h"
#include "ilbm_reader.h"
#include "norv/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Appends at the end, highest byte first as IFF stores its numbers, so the order of calls is the
// order of the fields.
void put_be32(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_be16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

// The id must have at least four characters. Data of 3 bytes gives 12 bytes in all: id, the size
// 3, the data and one pad byte.
Bytes chunk(const char* id, const Bytes& data) {
  Bytes b(id, id + 4);
  put_be32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  // The pad keeps the next chunk at an even offset and is not counted in the size above.
  if (data.size() % 2) b.push_back(0);
  return b;
}

// The 20 bytes of a bitmap header. Sizes are cut to 16 bits, so 65535 is the largest width or
// height; compression 0 is a plain body and 1 is ByteRun1.
Bytes bmhd(int width, int height, int planes, int compression, int masking = 0) {
  Bytes b;
  put_be16(b, static_cast<std::uint16_t>(width));
  put_be16(b, static_cast<std::uint16_t>(height));
  put_be32(b, 0);  // position
  b.push_back(static_cast<std::uint8_t>(planes));
  b.push_back(static_cast<std::uint8_t>(masking));
  b.push_back(static_cast<std::uint8_t>(compression));
  // A pad byte, then the transparent colour, the pixel aspect 10:11 and a page as large as the
  // picture.
  b.push_back(0);
  put_be16(b, 0);
  b.push_back(10);
  b.push_back(11);
  put_be16(b, static_cast<std::uint16_t>(width));
  put_be16(b, static_cast<std::uint16_t>(height));
  return b;
}

// The size counts the type and the chunks but not the eight bytes before them. The chunks must
// already carry their pads, since they are joined as they are.
Bytes form(const std::vector<Bytes>& chunks, const char* type = "ILBM") {
  Bytes body(type, type + 4);
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b{'F', 'O', 'R', 'M'};
  put_be32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Passes the reader's code on unchanged: 0 for success, otherwise one of the kIlbm codes.
int read_memory(const Bytes& bytes, Dib& dib) {
  norv::foundation::dib::MemorySource source(bytes);
  return norv::foundation::dib::read_ilbm(source, dib);
}

// A code byte is signed: 0 to 127 copies that many bytes plus one, -1 to -127 repeats the next
// byte one minus the code times, and -128 does nothing. So 0xFE (-2) repeats 0x55 three times, and
// 0x80 is passed over before 0x00 copies the 7.
TEST(DibIlbm, ByteRun1Codes) {
  struct Case {
    Bytes packed;
    Bytes unpacked;
  } cases[] = {
      {{0xFE, 0x55}, {0x55, 0x55, 0x55}},
      {{0x02, 0x01, 0x02, 0x03}, {1, 2, 3}},
      {{0x80, 0x00, 0x07}, {7}},
  };
  for (const auto& c : cases) {
    // The size of the output tells the decoder when the row is full; the offset must then stand
    // just after the last packed byte, where the next row would begin.
    Bytes out(c.unpacked.size());
    std::size_t offset = 0;
    ASSERT_TRUE(norv::foundation::dib::unpack_byterun1(c.packed, &offset, out));
    EXPECT_EQ(out, c.unpacked);
    EXPECT_EQ(offset, c.packed.size());
  }
  // A run past the row's end and data that stops early both fail.
  Bytes two(2);
  std::size_t offset = 0;
  // 0xFD (-3) asks for four bytes in a row of two.
  EXPECT_FALSE(norv::foundation::dib::unpack_byterun1(Bytes{0xFD, 0x01}, &offset, two));
  offset = 0;
  // 0x01 announces two literal bytes, but one follows.
  EXPECT_FALSE(norv::foundation::dib::unpack_byterun1(Bytes{0x01, 0x01}, &offset, two));
  offset = 0;
  EXPECT_FALSE(norv::foundation::dib::unpack_byterun1(Bytes{0x80}, &offset, two));
}

// A row is rounded up to 16-bit words: 17 pixels need two words, so 4 bytes, while 8 pixels still
// take 2.
TEST(DibIlbm, RowBytesAreWholeWords) {
  // One plane, uncompressed: the body must hold exactly row bytes per row.
  for (auto [width, row_bytes] : {std::pair{17, 4}, std::pair{16, 2}, std::pair{8, 2}}) {
    Bytes body(static_cast<std::size_t>(row_bytes), 0xFF);
    Dib dib;
    EXPECT_EQ(read_memory(form({chunk("BMHD", bmhd(width, 1, 1, 0)), chunk("BODY", body)}), dib), 0) << width;
    EXPECT_EQ(dib.GetWidth(), width);
    // One byte less must fail. The full body alone would also pass with a reader that took 17
    // pixels as 3 bytes.
    body.pop_back();
    EXPECT_EQ(read_memory(form({chunk("BMHD", bmhd(width, 1, 1, 0)), chunk("BODY", body)}), dib), kIlbmNotIlbm);
  }
}

TEST(DibIlbm, TwentyFourPlanesGatherBitsPerComponent) {
  // Plane 0's first byte is 0x80, all other planes 0: pixel 0 has red 1, the rest of the
  // group red 0.
  Bytes body(24 * 2, 0);
  body[0] = 0x80;
  Dib dib;
  ASSERT_EQ(read_memory(form({chunk("BMHD", bmhd(8, 1, 24, 0)), chunk("BODY", body)}), dib), 0);
  ASSERT_EQ(dib.GetBitCount(), 24);
  // The top bit of a plane byte is the leftmost pixel, and plane 0 is the lowest bit of red, which
  // GetPixel returns in bits 16 to 23.
  EXPECT_EQ(dib.GetPixel(0, 0), 0x010000u);
  for (int x = 1; x < 8; ++x) EXPECT_EQ(dib.GetPixel(x, 0), 0u) << x;
}

// ANNO has 3 data bytes, so a reader that skipped only those would look for the next id at the pad
// byte and miss BMHD.
TEST(DibIlbm, OddChunksAreSkippedWithTheirPad) {
  // The two top bits are set, so both pixels have index 1, the second CMAP triple.
  Bytes body(2, 0xC0);
  Dib dib;
  ASSERT_EQ(read_memory(form({chunk("ANNO", {'a', 'b', 'c'}), chunk("BMHD", bmhd(2, 1, 1, 0)),
                              chunk("CMAP", {0, 0, 0, 250, 251, 252}), chunk("BODY", body)}),
                        dib),
            0);
  EXPECT_EQ(dib.GetColourTable()[1].rgbRed, 250);
  EXPECT_EQ(dib.GetColourTable()[1].rgbBlue, 252);
  EXPECT_EQ(dib.Row(0)[0], 1);
}

TEST(DibIlbm, DamagedFilesFail) {
  const Bytes header = chunk("BMHD", bmhd(16, 2, 2, 0));
  // Two bytes per plane row, two planes and two rows: 8 bytes, so the 7-byte body below is just
  // one short.
  const Bytes body = chunk("BODY", Bytes(2 * 2 * 2, 0));
  // The 12 and 32 plane cases keep this 8-byte body, too short for them, so the plane count must
  // be judged before the body's length. In the packed case 0xFF yields two bytes, one plane row of
  // the four needed. In the huge case 0x81 yields 128 bytes where a single plane row takes 8192.
  struct Case {
    const char* name;
    Bytes file;
    int code;
  } cases[] = {
      {"other form type", form({header, body}, "8SVX"), kIlbmNotIlbm},
      {"not a form", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'I', 'L', 'B', 'M'}, kIlbmNotIlbm},
      {"body before header", form({body, header}), kIlbmNotIlbm},
      {"no body", form({header}), kIlbmNotIlbm},
      {"short header chunk", form({chunk("BMHD", Bytes(10, 0)), body}), kIlbmNotIlbm},
      {"zero width", form({chunk("BMHD", bmhd(0, 2, 2, 0)), body}), kIlbmNotIlbm},
      {"12 planes", form({chunk("BMHD", bmhd(16, 2, 12, 0)), body}), kIlbmUnsupportedPlanes},
      {"32 planes", form({chunk("BMHD", bmhd(16, 2, 32, 0)), body}), kIlbmUnsupportedPlanes},
      {"short body", form({header, chunk("BODY", Bytes(7, 0))}), kIlbmNotIlbm},
      {"packed body ends early", form({chunk("BMHD", bmhd(16, 2, 2, 1)), chunk("BODY", {0xFF, 0})}), kIlbmNotIlbm},
      {"huge picture, tiny body", form({chunk("BMHD", bmhd(65535, 65535, 24, 1)), chunk("BODY", {0x81, 0})}),
       kIlbmNotIlbm},
  };
  for (const auto& c : cases) {
    // Starts with a 3 by 3 picture, so IsEmpty shows that a failed read clears what was there.
    Dib dib(3, 3);
    EXPECT_EQ(read_memory(c.file, dib), c.code) << c.name;
    EXPECT_TRUE(dib.IsEmpty()) << c.name;
  }
  // A chunk cut off by the end of the file.
  const Bytes whole = form({header, body});
  // The sizes in the form and in BODY stay as they were, so both promise 3 bytes more than there
  // are.
  const Bytes cut(whole.begin(), whole.end() - 3);
  Dib dib;
  EXPECT_EQ(read_memory(cut, dib), kIlbmNotIlbm);
}

TEST(DibIlbm, MissingFile) {
  Dib dib;
  EXPECT_EQ(dib.ReadILBMFile((norv::test::root() / "none.iff").c_str()), kIlbmCannotOpen);
}

// An unknown code still gets a text, with its number in it.
TEST(DibIlbm, ErrorTexts) {
  EXPECT_STREQ(GetILBMErrorText(3), "Not an IFF ILBM file.");
  EXPECT_STREQ(GetILBMErrorText(5), "IFF file must be 24-bit.");
  EXPECT_STREQ(GetILBMErrorText(8), "Cannot allocate CMAP memory.");
  EXPECT_STREQ(GetILBMErrorText(42), "Undefined error code : 42");
}

// ---- Files made by ppmtoilbm, against ilbmtoppm ----

struct ToolCase {
  const char* name;
  int colours;  // colours of the picture handed to ppmtoilbm; 0 keeps them all
  // The word {mask} stands for the mask file's path, which is known only once the test has made
  // its directory.
  std::vector<std::string> options;
  int dib_bits;
};

// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class DibIlbmTools : public testing::TestWithParam<ToolCase> {};

TEST_P(DibIlbmTools, ReadsLikeIlbmtoppm) {
  const ToolCase& c = GetParam();
  for (const char* tool : {"ppmtoilbm", "ilbmtoppm", "pnmquant", "pbmmake"})
    if (!norv::test::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
  auto dir = norv::test::fresh_dir("ilbm");
  auto src = dir / "src.ppm";
  dibtest::write_ppm(src, dibtest::sample_picture(37, 9));
  // A file of n planes can index 2 to the power n colours, so the picture is reduced first, for
  // example to 32 for five planes.
  if (c.colours > 0) {
    std::string reduced;
    ASSERT_EQ(norv::test::run_tool({"pnmquant", std::to_string(c.colours), src.string()}, &reduced), 0);
    dibtest::write_bytes(src, Bytes(reduced.begin(), reduced.end()));
  }
  std::string mask;
  // Made in each case but used only by the masked ones, whose body has an extra mask plane that
  // must not end up in the pixels.
  ASSERT_EQ(norv::test::run_tool({"pbmmake", "-gray", "37", "9"}, &mask), 0);
  dibtest::write_bytes(dir / "mask.pbm", Bytes(mask.begin(), mask.end()));

  std::vector<std::string> make{"ppmtoilbm"};
  for (auto option : c.options) make.push_back(option == "{mask}" ? (dir / "mask.pbm").string() : option);
  make.push_back(src.string());
  std::string ilbm;
  ASSERT_EQ(norv::test::run_tool(make, &ilbm), 0);
  auto file = dir / "out.iff";
  dibtest::write_bytes(file, Bytes(ilbm.begin(), ilbm.end()));
  std::string decoded;
  ASSERT_EQ(norv::test::run_tool({"ilbmtoppm", file.string()}, &decoded), 0);
  auto expected = dibtest::parse_pnm(decoded);
  ASSERT_TRUE(expected);

  Dib dib;
  ASSERT_EQ(dib.ReadILBMFile(file.c_str()), 0);
  ASSERT_EQ(dib.GetBitCount(), c.dib_bits);
  ASSERT_EQ(dib.GetWidth(), expected->width);
  ASSERT_EQ(dib.Rows(), expected->height);
  // Counts all differing pixels but reports only the first; the increment runs only when the
  // colours differ.
  int differing = 0;
  for (int y = 0; y < expected->height; ++y)
    for (int x = 0; x < expected->width; ++x)
      if (!(dibtest::dib_colour(dib, x, y) == expected->at(x, y)) && differing++ == 0)
        ADD_FAILURE() << "first difference at (" << x << ", " << y << ")";
  EXPECT_EQ(differing, 0);

  // Every cut into the body fails.
  std::size_t body = ilbm.find("BODY");
  ASSERT_NE(body, std::string::npos);
  // The size follows the four id letters, highest byte first. Each char goes through uint8_t
  // because a signed char of 0x80 or more would spread its sign over the upper bits.
  const std::size_t body_size = (std::size_t(std::uint8_t(ilbm[body + 4])) << 24) |
                                (std::size_t(std::uint8_t(ilbm[body + 5])) << 16) |
                                (std::size_t(std::uint8_t(ilbm[body + 6])) << 8) | std::uint8_t(ilbm[body + 7]);
  const std::size_t body_end = body + 8 + body_size;
  ASSERT_LE(body_end, ilbm.size());
  // After one byte, at the half and one byte before the end; a pad byte is not part of body_size,
  // so the last cut does remove data.
  for (std::size_t cut : {body + 8 + 1, body + 8 + body_size / 2, body_end - 1}) {
    Dib truncated;
    EXPECT_EQ(read_memory(Bytes(ilbm.begin(), ilbm.begin() + static_cast<std::ptrdiff_t>(cut)), truncated), kIlbmNotIlbm)
        << "cut at " << cut;
  }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, DibIlbmTools,
    testing::Values(ToolCase{"planes1", 2, {"-fixplanes", "1"}, 8}, ToolCase{"planes2", 4, {"-fixplanes", "2"}, 8},
                    ToolCase{"planes3", 8, {"-fixplanes", "3"}, 8}, ToolCase{"planes4", 16, {"-fixplanes", "4"}, 8},
                    ToolCase{"planes5", 32, {"-fixplanes", "5"}, 8}, ToolCase{"planes6", 64, {"-fixplanes", "6"}, 8},
                    ToolCase{"planes7", 100, {"-fixplanes", "7"}, 8},
                    ToolCase{"planes8", 200, {"-fixplanes", "8"}, 8},
                    ToolCase{"planes4_uncompressed", 16, {"-fixplanes", "4", "-cmethod", "none"}, 8},
                    ToolCase{"planes8_uncompressed", 200, {"-fixplanes", "8", "-cmethod", "none"}, 8},
                    ToolCase{"planes24", 0, {"-24force"}, 24},
                    ToolCase{"planes24_uncompressed", 0, {"-24force", "-cmethod", "none"}, 24},
                    ToolCase{"planes4_masked", 16, {"-fixplanes", "4", "-maskfile", "{mask}", "-mmethod", "maskplane"}, 8},
                    ToolCase{"planes24_masked", 0, {"-24force", "-maskfile", "{mask}", "-mmethod", "maskplane"}, 24}),
    [](const testing::TestParamInfo<ToolCase>& param) { return std::string(param.param.name); });

}  // namespace
