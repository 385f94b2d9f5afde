// The picon codec: its code tables, the record layout, the refusal of damaged records, the
// quality of a round trip, and agreement byte for byte with the reference codec written in
// Python beside these tests (encoder, both decoders, the fixed-width paths and the general one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "picon/picon_codec.h"
#include "picon/picon_colour.h"
#include "picon/picon_tables.h"
#include "win/errors.h"

namespace binsrv {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr const char* kPython = "/usr/bin/python3";

// Pixels are packed at three bytes each with no padding between rows, so the descriptor's row
// stride is width * 3. The descriptor points into pixels, so the Picture has to outlive it and
// must not resize pixels while it is in use.
struct Picture {
  int width, height;
  Bytes pixels;  // blue, green, red, rows top first
  BinImageDescriptor descriptor() { return {1, SHORT(width), SHORT(height), pixels.data(), LONG(width * 3)}; }
};

// Gentle gradients that stay inside a byte, so no channel wraps and makes a false edge: at width
// 64 the last column's blue is 40 + 150 * 63 / 64 = 187, and red swings between 38 and 218.
Picture smooth(int w, int h) {
  Picture p{w, h, Bytes(std::size_t(w) * std::size_t(h) * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = &p.pixels[std::size_t(y * w + x) * 3];
      px[0] = std::uint8_t(40 + 150 * x / w);
      px[1] = std::uint8_t(60 + 120 * y / h);
      px[2] = std::uint8_t(128 + 90 * std::sin(double(x + y) / 9.0));
    }
  return p;
}

Picture flat(int w, int h, std::uint8_t level) {
  return {w, h, Bytes(std::size_t(w) * std::size_t(h) * 3, level)};
}

// A linear congruential sequence from a fixed seed, so a failing picture can be made again. The
// top byte is used because the low bits of such a sequence repeat after short periods.
Picture noise(int w, int h, std::uint32_t seed) {
  Picture p{w, h, Bytes(std::size_t(w) * std::size_t(h) * 3)};
  for (std::uint8_t& b : p.pixels) {
    seed = seed * 1664525u + 1013904223u;
    b = std::uint8_t(seed >> 24);
  }
  return p;
}

// A photograph's stand-in: ImageMagick's fractal plasma, shrunk by ImageMagick.
Picture plasma(int w, int h, int seed) {
  const auto dir = norv::test::fresh_dir("picon_codec_plasma");
  const auto out = dir / "p.bgr";
  // The seed makes the picture repeatable, and the "!" after the size makes convert give exactly w
  // x h instead of keeping the proportions. The bgr: prefix writes bare 8-bit samples without a
  // header, in the order Picture holds them.
  const int status = norv::test::run_tool({"convert", "-seed", std::to_string(seed), "-size", "640x480", "plasma:fractal",
                                           "-resize", std::to_string(w) + "x" + std::to_string(h) + "!", "-depth", "8",
                                           "bgr:" + out.string()});
  EXPECT_EQ(status, 0) << "ImageMagick's convert is needed";
  std::ifstream in(out, std::ios::binary);
  Picture p{w, h, Bytes(std::istreambuf_iterator<char>(in), {})};
  // If convert failed the file may be missing or short; padding with zeros keeps the descriptor's
  // rows inside the buffer, since the EXPECT above doesn't stop the test.
  p.pixels.resize(std::size_t(w) * std::size_t(h) * 3);
  return p;
}

// Header and data stay apart, as Encode fills them and Decode takes them, so a test can damage one
// and leave the other intact. bytes() joins them into the stored form: 32 header bytes, then the
// data.
struct Record {
  PiconRecordHeader header{};
  Bytes data;
  Bytes bytes() const {
    Bytes all(32);
    WritePiconHeader(header, std::span<std::uint8_t, 32>(all.data(), 32));
    all.insert(all.end(), data.begin(), data.end());
    return all;
  }
};

// Takes the picture by non-const reference because descriptor() hands out a mutable pointer to its
// pixels.
Record encode(Picture& picture) {
  Record record;
  EXPECT_EQ(PiconCodec(PiconCodec::Decoder::plain).Encode(picture.descriptor(), &record.header, &record.data), S_OK);
  return record;
}

// Sizes the output from the record's own header, so it suits only records expected to decode; the
// refusal test calls Decode itself with buffers of chosen sizes.
Bytes decode(const Record& record, PiconCodec::Decoder decoder) {
  Bytes pixels(std::size_t(record.header.width) * record.header.height * 3);
  EXPECT_EQ(PiconCodec(decoder).Decode(record.header, record.data, pixels), S_OK);
  return pixels;
}

// Peak signal-to-noise ratio in decibels over the bytes of the three channels together; higher is
// closer. Equal inputs divide by zero and give infinity, which still passes a lower bound. b must
// be at least as long as a.
double psnr(const Bytes& a, const Bytes& b) {
  double squared = 0;
  for (std::size_t i = 0; i < a.size(); ++i) squared += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return 10 * std::log10(255.0 * 255.0 / (squared / double(a.size())));
}

// How much of the 12-bit code space the table's codes fill (4096 when it is complete).
std::int64_t code_space(const PiconCodeTable& table) {
  std::int64_t k = 0;
  // A code of length n is the start of 2^(12 - n) of the 12-bit patterns. Lengths 1, 2 and 2, for
  // example, fill 2048 + 1024 + 1024 = 4096.
  for (int s = 0; s <= kPiconEndSymbol; ++s) k += std::int64_t{1} << (kPiconCodeBits - table.length[std::size_t(s)]);
  return k;
}

TEST(PiconCodeTables, CodesAreAtMostTwelveBitsWithTheEndSymbolAmongTheLongest) {
  // Edge cases for the builder: with no counts at all, or only one symbol counted, the symbols
  // that never occur must still get a code of at least one bit, or they could not be written.
  std::array<std::uint32_t, 256> all_zero{}, one_symbol{}, skewed{};
  one_symbol[7] = 1000;
  for (std::size_t i = 0; i < 256; ++i) skewed[i] = std::uint32_t(1) << std::min<std::size_t>(31, 256 - i) / 9;
  const auto& tables = GetPiconTables();
  const std::vector<PiconCodeTable> cases{tables.codes[0], tables.codes[1], tables.codes[2],
                                          BuildPiconCodeTable(all_zero), BuildPiconCodeTable(one_symbol),
                                          BuildPiconCodeTable(skewed)};
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    const PiconCodeTable& table = cases[c];
    const auto longest = *std::max_element(table.length.begin(), table.length.end());
    EXPECT_LE(longest, kPiconCodeBits);
    EXPECT_GE(*std::min_element(table.length.begin(), table.length.end()), 1);
    EXPECT_EQ(table.length[kPiconEndSymbol], longest);
    // A smaller sum would leave bit patterns that begin no code; a larger one could not belong to
    // a set of codes where none is the start of another.
    EXPECT_EQ(code_space(table), 4096);
    // Every entry of the decode table leads back to the symbol whose code it starts with.
    for (int s = 0; s <= kPiconEndSymbol; ++s) {
      // Codes are written least significant bit first, so a code sits in the low bits of the index
      // and the code alone, with zeros above it, is a valid index. The entry packs symbol and
      // length: symbol 5 with a 3-bit code gives 5 * 256 + 3 = 1283.
      const std::uint16_t entry = table.decode[table.code[std::size_t(s)]];
      EXPECT_EQ(entry, s == kPiconEndSymbol ? kPiconEndEntry : std::uint16_t(s * 256 + table.length[std::size_t(s)]));
    }
  }
  // Coefficients near 0 get the shortest codes.
  EXPECT_LT(tables.codes[0].length[0], tables.codes[0].length[128]);
  EXPECT_LE(tables.codes[1].length[0], tables.codes[1].length[1]);
}

TEST(PiconCodec, A64By48PiconHasItsBandSizes) {
  Picture picture = smooth(64, 48);
  const Record record = encode(picture);
  EXPECT_EQ(record.header.format, 1);
  EXPECT_EQ(record.header.tables[0], 0);
  EXPECT_EQ(record.header.tables[1], 1);
  EXPECT_EQ(record.header.tables[2], 2);
  EXPECT_EQ(record.header.width, 64);
  EXPECT_EQ(record.header.height, 48);
  const std::uint32_t streams = record.header.streamLength[0] + record.header.streamLength[1] + record.header.streamLength[2];
  // The three bands stored ahead of the streams take 192 bytes for luma, a sixteenth of 64 * 48,
  // and 48 for each chroma plane, a sixteenth of 32 * 24.
  EXPECT_EQ(record.header.dataLength, 192u + 48u + 48u + streams);
  EXPECT_EQ(record.data.size(), record.header.dataLength);
  // Streams are made of whole 32-bit words, so their lengths are multiples of four.
  for (std::uint32_t length : record.header.streamLength) EXPECT_EQ(length % 4, 0u);
}

TEST(PiconCodec, AFlatPiconCodesOnlyByteZeroInItsDetailStreams) {
  for (std::uint8_t level : {std::uint8_t(0), std::uint8_t(128), std::uint8_t(255)}) {
    SCOPED_TRACE(int(level));
    Picture picture = flat(64, 48, level);
    const Record record = encode(picture);
    const auto& codes = GetPiconTables().codes;
    // Detail values per stream, which is the plane less its stored band: 64 * 48 - 192 = 2880 for
    // luma and 32 * 24 - 48 = 720 for each chroma plane.
    const std::size_t values[3] = {2880, 720, 720};
    std::size_t offset = 192 + 48 + 48;
    for (std::size_t s = 0; s < 3; ++s) {
      // The code of 0 repeated and the end code, written least significant bit first.
      Bytes expected;
      std::uint64_t queue = 0;
      int bits = 0;
      // Flushes a 32-bit word, low byte first, as soon as one is full. At most 31 bits wait
      // between calls and a code adds at most 12, so the 64-bit queue can't overflow.
      auto put = [&](std::uint16_t code, int length) {
        queue |= std::uint64_t(code) << bits;
        bits += length;
        if (bits >= 32) {
          for (int i = 0; i < 4; ++i) expected.push_back(std::uint8_t(queue >> (8 * i)));
          queue >>= 32;
          bits -= 32;
        }
      };
      for (std::size_t i = 0; i < values[s]; ++i) put(codes[s].code[0], codes[s].length[0]);
      put(codes[s].code[kPiconEndSymbol], codes[s].length[kPiconEndSymbol]);
      // The last part-filled word is written whole with zeros above its bits. If the code of 0
      // took one bit and the end code twelve, luma would need 2892 bits: 90 full words and 12 bits
      // over, so 91 words or 364 bytes.
      if (bits > 0)
        for (int i = 0; i < 4; ++i) expected.push_back(std::uint8_t(queue >> (8 * i)));
      ASSERT_EQ(record.header.streamLength[s], expected.size());
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), record.data.begin() + std::ptrdiff_t(offset)));
      offset += expected.size();
    }
  }
}

TEST(PiconCodec, ASmoothPictureComesBackAtLeast28DecibelsCloseFromBothDecoders) {
  for (auto [w, h] : {std::pair{64, 48}, std::pair{128, 96}, std::pair{96, 72}}) {
    SCOPED_TRACE(w);
    Picture picture = smooth(w, h);
    const Record record = encode(picture);
    const Bytes plain = decode(record, PiconCodec::Decoder::plain);
    EXPECT_GE(psnr(plain, picture.pixels), 28.0);
    // The two decoders must agree to the byte, so measuring the quality of the plain one covers
    // both.
    EXPECT_EQ(decode(record, PiconCodec::Decoder::mmx), plain);
  }
}

// The vector kernel computes the colour terms that the plain one looks up: it gives the plain
// kernel's bytes for every chroma byte (constant rows, which widen to that byte in every
// column), for rows that vary from column to column, at the luma's extremes, and writes nothing
// past the row (60 chroma columns leave a part of a vector to do value by value).
TEST(PiconColour, TheVectorKernelGivesThePlainBytesForEveryChromaByte) {
  if (!PiconColourKernelRuns(PiconColourKernel::vector)) GTEST_SKIP() << "the processor has no 256-bit vectors";
  constexpr int kColumns = 60;
  const PiconTables& tables = GetPiconTables();
  // The pointer is moved into the table so that sums below zero can index the entries ahead of it.
  const std::uint8_t* clamp = tables.clamp.data() + kPiconClampBelow;
  struct Row {
    std::vector<std::uint16_t> blue, red;  // with the copied first and last value either side
    Bytes luma;
  };
  std::vector<Row> rows;
  // Repeats the end values so that a kernel can read one column beyond either end. The rows are
  // later passed as data() + 1, which makes index 0 the first real column and index -1 its copy.
  auto padded = [](std::vector<std::uint16_t> values) {
    values.insert(values.begin(), values.front());
    values.push_back(values.back());
    return values;
  };
  // Chroma samples are held at four times the byte value. Red runs opposite to blue, so one sweep
  // takes both through their 256 values while pairing low with high, such as blue 0 with red 1020.
  for (int byte = 0; byte < 256; ++byte)
    for (std::uint8_t luma : {std::uint8_t(0), std::uint8_t(128), std::uint8_t(255)})
      rows.push_back({padded(std::vector<std::uint16_t>(kColumns, std::uint16_t(4 * byte))),
                      padded(std::vector<std::uint16_t>(kColumns, std::uint16_t(4 * (255 - byte)))),
                      Bytes(2 * kColumns, luma)});
  std::uint32_t seed = 3;
  auto next = [&](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  for (int r = 0; r < 64; ++r) {
    Row row{std::vector<std::uint16_t>(kColumns), std::vector<std::uint16_t>(kColumns), Bytes(2 * kColumns)};
    for (int x = 0; x < kColumns; ++x) {
      // 1021 gives values from 0 to 1020, which is 4 * 255, including those between the multiples
      // of four that the constant rows use.
      row.blue[std::size_t(x)] = std::uint16_t(next(1021));
      row.red[std::size_t(x)] = std::uint16_t(next(1021));
    }
    for (std::uint8_t& l : row.luma) l = std::uint8_t(next(256));
    row.blue = padded(row.blue);
    row.red = padded(row.red);
    rows.push_back(row);
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const PiconChromaRows chroma{row.blue.data() + 1, row.red.data() + 1};
    // A chroma column covers two pixels of three bytes, hence 6 * kColumns. The 8 bytes beyond
    // hold 0xAB in both buffers, so a write past the row by only one kernel shows up as a
    // difference.
    Bytes expected(6 * kColumns + 8, 0xAB), got(6 * kColumns + 8, 0xAB);
    PiconColourRow(PiconColourKernel::plain, tables.colour, clamp, row.luma.data(), chroma, kColumns, expected.data());
    PiconColourRow(PiconColourKernel::vector, tables.colour, clamp, row.luma.data(), chroma, kColumns, got.data());
    ASSERT_EQ(got, expected) << "row " << r;
  }
}

TEST(PiconCodec, PicturesItCannotTakeAreRefused) {
  // In turn: a width and a height that aren't multiples of 8, then 128 * 104 = 13312 pixels, over
  // the limit of 12288, then an empty picture.
  for (auto [w, h] : {std::pair{60, 48}, std::pair{64, 44}, std::pair{128, 104}, std::pair{0, 8}}) {
    // The zero-width case gets the pixels of an 8-column picture and only then has its width set
    // to 0, so the refusal can't be put down to an empty buffer.
    Picture picture = smooth(std::max(w, 8), h);
    picture.width = w;
    Record record;
    EXPECT_EQ(PiconCodec(PiconCodec::Decoder::plain).Encode(picture.descriptor(), &record.header, &record.data), E_FAIL);
  }
}

TEST(PiconCodec, DamagedRecordsAreRefusedAndTheOutputIsLeftAlone) {
  Picture picture = smooth(64, 48);
  const Record good = encode(picture);
  Picture other = smooth(64, 40);
  const Record shorter = encode(other);
  struct Case {
    const char* name;
    Record record;
    std::size_t output = 64 * 48 * 3;
  };
  std::vector<Case> cases;
  // Starts from a fresh copy of the good record, so a case differs from a decodable one only by
  // its own change.
  auto damaged = [&](const char* name, auto change) {
    Case c{name, good};
    change(c.record);
    cases.push_back(c);
  };
  damaged("format byte 2", [](Record& r) { r.header.format = 2; });
  damaged("width not a multiple of 8", [](Record& r) { r.header.width = 60; });
  // 136 * 96 = 13056, with both sides multiples of 8, so only the pixel count is out of range.
  damaged("more than 12288 pixels", [](Record& r) { r.header.width = 136, r.header.height = 96; });
  // 65528 is a multiple of 8 but reads as -8 in a signed 16-bit number, so it would pass a size
  // check made after such a conversion.
  damaged("width 65528", [](Record& r) { r.header.width = 65528; });
  damaged("data length past the data", [](Record& r) { r.header.dataLength += 4; });
  damaged("a stream past the data length", [](Record& r) { r.header.streamLength[2] += 4; });
  // 0xFFFFFFFC acts as -4 in 32-bit addition: the wrapped total comes out smaller than the true
  // one and looks as if it fits. It is a multiple of four, so its alignment gives nothing away.
  damaged("stream lengths that wrap", [](Record& r) { r.header.streamLength[1] = 0xFFFFFFFCu; });
  damaged("the luma stream cut short", [](Record& r) {
    // Eight bytes hold 64 bits, too few for 2880 codes of at least one bit. The total drops below
    // the data length instead of passing it.
    r.header.streamLength[0] = 8;
  });
  // 288 is 192 + 48 + 48, where the luma stream starts. Its last word is cleared while the
  // header's lengths stay correct, so the damage shows only in the stream's contents.
  damaged("no end symbol", [](Record& r) {
    // The luma stream's end code turned into the code of 0 where the stream finishes.
    std::fill(r.data.begin() + 288 + std::ptrdiff_t(r.header.streamLength[0]) - 4,
              r.data.begin() + 288 + std::ptrdiff_t(r.header.streamLength[0]), 0);
  });
  damaged("the data cut to 100 bytes", [](Record& r) { r.data.resize(100); });
  {
    // The streams of a 64 x 40 picon under a 64 x 48 header: too few symbols before the end.
    Case c{"symbols fewer than the bands", shorter};
    c.record.header.height = 48;
    cases.push_back(c);
  }
  {
    Case c{"symbols more than the bands", good};
    c.record.header.height = 40;
    // The output matches the changed height, so its size is not a reason for the refusal.
    c.output = 64 * 40 * 3;
    cases.push_back(c);
  }
  {
    Case c{"output too small", good};
    // One byte short of the 9216 that the picture needs.
    c.output = 64 * 48 * 3 - 1;
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto decoder : {PiconCodec::Decoder::plain, PiconCodec::Decoder::mmx}) {
      // The 0xAB fill shows whether a refused record has had any pixels written; both decoders
      // must find the damage without touching the output.
      Bytes pixels(c.output, 0xAB);
      EXPECT_EQ(PiconCodec(decoder).Decode(c.record.header, c.record.data, pixels), E_FAIL);
      EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b == 0xAB; }));
    }
  }
}

TEST(PiconCodec, TheReferenceCodecMakesAndReadsTheSameBytes) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick's convert is needed";
  const auto reference = (norv::test::source_dir() / "binsrv/tests/picon_reference.py").string();
  const auto dir = norv::test::fresh_dir("picon_codec_reference");
  struct Case {
    const char* name;
    Picture picture;
  };
  const std::vector<Case> cases{
      {"smooth 64x48", smooth(64, 48)},   {"smooth 128x96", smooth(128, 96)}, {"flat 64x48", flat(64, 48, 77)},
      {"noise 64x48", noise(64, 48, 5)},  {"noise 128x96", noise(128, 96, 9)}, {"plasma 64x48", plasma(64, 48, 3)},
      {"plasma 128x96", plasma(128, 96, 4)}, {"plasma 96x72", plasma(96, 72, 6)}, {"smallest 8x8", noise(8, 8, 1)},
      {"blue 16x16", flat(16, 16, 0)}};
  // A copy, because the blue case edits its pixels and encode() needs a mutable picture.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "blue 16x16")
      for (std::size_t i = 0; i < c.picture.pixels.size(); i += 3) c.picture.pixels[i] = 255;
    const auto pixels_path = dir / "in.bgr", record_path = dir / "ref.rec", out_path = dir / "ref.bgr";
    // Building the string from iterators keeps zero bytes, which would end a string built from a
    // plain character pointer.
    norv::test::write_file(pixels_path, std::string(c.picture.pixels.begin(), c.picture.pixels.end()));
    ASSERT_EQ(norv::test::run_tool({kPython, reference, "encode", pixels_path.string(), std::to_string(c.picture.width),
                                    std::to_string(c.picture.height), record_path.string()}),
              0);
    const std::string theirs = norv::test::file_text(record_path);
    const Record ours = encode(c.picture);
    const Bytes our_bytes = ours.bytes();
    // Must stop the test on failure, because the comparison below starts 8 bytes into this string.
    ASSERT_GE(theirs.size(), 32u);
    // The first 8 bytes of the header are left out of the comparison; the remaining 24 and the
    // data after them must match.
    EXPECT_EQ(Bytes(theirs.begin() + 8, theirs.end()), Bytes(our_bytes.begin() + 8, our_bytes.end()));

    ASSERT_EQ(norv::test::run_tool({kPython, reference, "decode", record_path.string(), out_path.string()}), 0);
    const std::string decoded = norv::test::file_text(out_path);
    const Bytes expected(decoded.begin(), decoded.end());
    // The reference decoded its own record and these calls decode ours, so agreement here ties
    // both of our decoders to the reference's pixels.
    EXPECT_EQ(decode(ours, PiconCodec::Decoder::plain), expected);
    EXPECT_EQ(decode(ours, PiconCodec::Decoder::mmx), expected);
  }
}

}  // namespace
}  // namespace binsrv
