// The four span renderers on byte-exact programs, on programs written by the test encoder
// against a plain per-pixel reading of the runs, and the dry run that guards them.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "spans/span_renderers.h"
#include "spans/span_validator.h"
#include "vireo/span_program_writer.h"

namespace vireo {
namespace {

using fx::SpanEncoder;
using fx::SpanRow;

// Wide enough for the longest run in the table, 832 pixels.
constexpr int kWidth = 1200;
constexpr int kHeight = 8;
constexpr int kStartRow = 2;  // programs start at (0, 2) so that a move up stays inside
constexpr std::uint16_t kBackground = 0xBEEF;
constexpr std::uint16_t kFill = 0x1234;

std::uint16_t SourcePixel(int x, int y, int bytes) {
  // The largest 16-bit value is 1199 * 31 + 7 * 977 + 5 = 44013, below the background 0xBEEF =
  // 48879. Bytes stop at 199, below its low byte 239. A copied pixel therefore always counts as
  // changed.
  const std::uint16_t v = std::uint16_t(x * 31 + y * 977 + 5);
  return bytes == 1 ? std::uint16_t(v % 200) : v;  // never the background
}

using Pixels = std::set<std::pair<int, int>>;  // (row relative to the start, column)

// The length is the number of program bytes the renderer consumed, taken from the end pointer it
// returns.
struct Outcome {
  Pixels painted;
  bool valuesRight = true;
  std::ptrdiff_t length = 0;
};

// Runs one of the four renderers on a picture of kWidth x kHeight and reads back which pixels
// changed and whether each holds the fill value or the source pixel.
Outcome RunRenderer(const std::vector<std::uint8_t>& program, int bytesPerPixel, bool copy) {
  std::vector<std::uint16_t> destination16(kWidth * kHeight, kBackground);
  std::vector<std::uint8_t> destination8(kWidth * kHeight, std::uint8_t(kBackground));
  std::vector<std::uint16_t> source16(kWidth * kHeight);
  std::vector<std::uint8_t> source8(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      source16[y * kWidth + x] = SourcePixel(x, y, 2);
      source8[y * kWidth + x] = std::uint8_t(SourcePixel(x, y, 1));
    }
  // The pitch counts bytes, not pixels: 2400 for 16-bit pictures and 1200 for 8-bit ones.
  const std::ptrdiff_t pitch = kWidth * bytesPerPixel;
  std::uint8_t* destination = bytesPerPixel == 2 ? reinterpret_cast<std::uint8_t*>(destination16.data())
                                                 : destination8.data();
  const std::uint8_t* source = bytesPerPixel == 2 ? reinterpret_cast<const std::uint8_t*>(source16.data())
                                                  : source8.data();
  // Source and destination move by the same two rows, so a right copy leaves SourcePixel(x, y) at
  // (x, y). Rows above the start remain inside the buffer for programs that move up.
  destination += kStartRow * pitch;
  source += kStartRow * pitch;
  const std::uint8_t* end = nullptr;
  if (copy) {
    const SpanCopyParams params{program.data(), source, destination, pitch, pitch};
    end = bytesPerPixel == 2 ? SpanCopy16(params) : SpanCopy8(params);
  } else {
    const SpanFillParams params{program.data(), destination, pitch, kFill};
    end = bytesPerPixel == 2 ? SpanFill16(params) : SpanFill8(params);
  }
  Outcome outcome;
  outcome.length = end - program.data();
  // Scans the whole picture and not just the expected rows, so a stray write above the start or
  // one that wraps into the next row appears as an extra pixel.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::uint16_t value = bytesPerPixel == 2 ? destination16[y * kWidth + x] : destination8[y * kWidth + x];
      const std::uint16_t background = bytesPerPixel == 2 ? kBackground : std::uint8_t(kBackground);
      if (value == background) continue;
      outcome.painted.insert({y - kStartRow, x});
      // An 8-bit fill keeps the low byte of the fill value, 0x34.
      const std::uint16_t expected = copy ? SourcePixel(x, y, bytesPerPixel)
                                          : (bytesPerPixel == 2 ? kFill : std::uint16_t(kFill & 0xFF));
      if (value != expected) outcome.valuesRight = false;
    }
  return outcome;
}

Pixels Row(int row, int from, int count) {
  Pixels pixels;
  for (int x = from; x < from + count; ++x) pixels.insert({row, x});
  return pixels;
}

// Takes its first set by value, so the caller's set is unchanged. A pixel present in both counts
// once.
Pixels Join(Pixels a, const Pixels& b) {
  a.insert(b.begin(), b.end());
  return a;
}

struct Mode {
  int bytesPerPixel;
  bool copy;
};
// In order: 16-bit fill, 8-bit fill, 16-bit copy, 8-bit copy.
constexpr Mode kModes[] = {{2, false}, {1, false}, {2, true}, {1, true}};

TEST(SpanRenderers, ByteExactProgramsPaintTheSamePixelsInAllFourRenderers) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> program;
    Pixels painted;
    std::ptrdiff_t length;
  };
  // The cases sit where one code form hands over to the next. Paints reach 62 without an operand,
  // 63 to 318 with one operand byte and start at 319 with two; skips change form at 252 and 508.
  // Two operand bytes come low byte first: 01 02 is 513, and 319 + 513 = 832. The length is
  // rounded up to an even number, so a 3-byte program reports 4.
  const Case cases[] = {
      {"mode 0, end: nothing", {0x00, 0x02}, {}, 2},
      {"one pixel, padded to 4", {0x01, 0x08, 0x02}, Row(0, 0, 1), 4},
      {"two rows", {0x01, 0x0C, 0x05, 0x0C, 0x01, 0x01, 0x08, 0x02},
       Join(Join(Row(0, 0, 2), Row(0, 3, 2)), Row(1, 0, 1)), 8},
      {"row-mode 4 starts a row lower", {0x04, 0x01, 0x08, 0x02}, Row(1, 0, 1), 4},
      {"row-mode 2 starts a row higher", {0x02, 0x01, 0x08, 0x02}, Row(-1, 0, 1), 4},
      {"paint code 4 with 0: 63", {0x01, 0x04, 0x00, 0x02}, Row(0, 0, 63), 4},
      {"paint code 7 with 255: 318", {0x01, 0x07, 0xFF, 0x02}, Row(0, 0, 318), 4},
      {"paint code 3 with 00 00: 319", {0x01, 0x03, 0x00, 0x00, 0x02}, Row(0, 0, 319), 6},
      {"paint code 3 with 01 02: 832", {0x01, 0x03, 0x01, 0x02, 0x02}, Row(0, 0, 832), 6},
      {"paint code 255: 62", {0x01, 0xFF, 0x02}, Row(0, 0, 62), 4},
      {"skip code 4 with 0: 252", {0x00, 0x04, 0x00, 0x08, 0x02}, Row(0, 252, 1), 6},
      {"skip code 3 with 00 00: 508", {0x00, 0x03, 0x00, 0x00, 0x08, 0x02}, Row(0, 508, 1), 6},
      {"skip code 255: 251", {0x00, 0xFF, 0x09, 0x02}, Row(0, 251, 1), 4},
      {"end code 0 after mode 1 starts with a paint", {0x01, 0x08, 0x00, 0x0A, 0x02},
       Join(Row(0, 0, 1), Row(1, 0, 1)), 6},
      {"end code 0 after mode 0 starts with a skip", {0x00, 0x05, 0x08, 0x00, 0x06, 0x08, 0x02},
       Join(Row(0, 1, 1), Row(1, 2, 1)), 8},
      {"row moves down by several", {0x01, 0x08, 0x01, 0x06, 0x01, 0x08, 0x02},
       Join(Row(0, 0, 1), Row(4, 0, 1)), 8},
  };
  for (const Case& c : cases)
    for (const Mode& mode : kModes) {
      const Outcome outcome = RunRenderer(c.program, mode.bytesPerPixel, mode.copy);
      const std::string name = std::string(c.what) + (mode.copy ? " copy" : " fill") +
                               std::to_string(mode.bytesPerPixel * 8);
      EXPECT_EQ(outcome.painted, c.painted) << name;
      EXPECT_TRUE(outcome.valuesRight) << name;
      EXPECT_EQ(outcome.length, c.length) << name;
    }
}

// Random rows are built as runs and as the set of pixels they should paint, then encoded and drawn
// by the four renderers. The fixed seed makes the generator give the same numbers on each run.
TEST(SpanRenderers, EncodedProgramsMatchTheirRunsWithEveryStoreHint) {
  std::mt19937 random(26);
  for (int round = 0; round < 40; ++round) {
    std::vector<SpanRow> rows;
    Pixels expected;
    int row = 0;
    const int rowCount = 1 + int(random() % 4);
    for (int r = 0; r < rowCount && row < kHeight - kStartRow - 1; ++r) {
      SpanRow spanRow;
      spanRow.rowMove = r == 0 ? 0 : 1 + int(random() % 2);
      row += spanRow.rowMove;
      // Six rows, 0 to 5, fit below the start. From row 4 a move of 2 would give row 6, so the
      // program ends before it.
      if (row >= kHeight - kStartRow) break;
      spanRow.paintFirst = random() % 2;
      int x = 0;
      bool painting = spanRow.paintFirst;
      for (;;) {
        // Lengths from every code form: short, one operand byte and two.
        const std::uint32_t limits[] = {62, 400, 700};
        const std::uint32_t n = 1 + std::uint32_t(random() % limits[random() % 3]);
        if (x + int(n) > kWidth) break;
        if (painting) expected = Join(expected, Row(row, x, int(n)));
        spanRow.runs.push_back(n);
        x += int(n);
        painting = !painting;
      }
      rows.push_back(spanRow);
    }
    // Each of the four hints gets ten rounds. A hint must not change the pixels or the values
    // painted.
    const int hint = round % 4;
    const std::vector<std::uint8_t> program = SpanEncoder::Encode(rows, hint);
    for (const Mode& mode : kModes) {
      const Outcome outcome = RunRenderer(program, mode.bytesPerPixel, mode.copy);
      EXPECT_EQ(outcome.painted, expected) << "round " << round;
      EXPECT_TRUE(outcome.valuesRight) << "round " << round;
      // Encoded programs already contain their padding, so here the consumed length equals the
      // program's size.
      EXPECT_EQ(outcome.length, std::ptrdiff_t(program.size())) << "round " << round;
    }
    // An area is the start column and row followed by the picture's width and height.
    const SpanArea area{0, kStartRow, kWidth, kHeight};
    const SpanCheck check = CheckSpanProgram(program, area, &area);
    EXPECT_TRUE(check.ok) << "round " << round;
    // Runs within a row never overlap and each new row lies lower, so the number of painted pixels
    // equals the size of the set.
    EXPECT_EQ(check.paintedPixels, expected.size()) << "round " << round;
  }
}

TEST(SpanRenderers, DryRunRefusesProgramsThatLeaveTheirPictures) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> program;
    SpanArea destination;
    bool withSource;
    SpanArea source;
    bool ok;
  };
  const SpanArea screen{0, 0, 640, 480};
  // The start positions put each program at an edge. From column 635 only 5 pixels are left in a
  // row of 640, and from row 479 the next row is already outside. An empty program is refused, and
  // so is a bad start that paints nothing. In the copy cases the destination is fine and the
  // source alone decides: from column 639 the second pixel of a 2-pixel run has no source.
  const Case cases[] = {
      {"one pixel", {0x01, 0x08, 0x02}, screen, false, {}, true},
      {"the last pixel of the screen", {0x01, 0x08, 0x02}, {639, 479, 640, 480}, false, {}, true},
      {"a run past the row", {0x01, 0x1C, 0x02}, {635, 0, 640, 480}, false, {}, false},
      {"a paint below the last row", {0x01, 0x08, 0x00, 0x08, 0x02}, {0, 479, 640, 480}, false, {}, false},
      {"a row move above the top", {0x02, 0x01, 0x08, 0x02}, screen, false, {}, false},
      {"a skip far past the row", {0x00, 0x03, 0xFF, 0xFF, 0x00, 0x02}, screen, false, {}, false},
      {"no end code", {0x01, 0x08}, screen, false, {}, false},
      {"operand cut off", {0x01, 0x03, 0x00}, screen, false, {}, false},
      {"empty", {}, screen, false, {}, false},
      {"start outside the screen", {0x00, 0x02}, {641, 0, 640, 480}, false, {}, false},
      {"copy inside its source", {0x01, 0x08, 0x02}, screen, true, {10, 10, 640, 480}, true},
      {"copy past its source's row", {0x01, 0x0C, 0x02}, screen, true, {639, 0, 640, 480}, false},
      {"copy below its source", {0x01, 0x08, 0x00, 0x08, 0x02}, screen, true, {0, 479, 640, 480}, false},
  };
  for (const Case& c : cases) {
    // Without a source the check gets a null pointer and judges the destination alone, as for a
    // fill.
    const SpanCheck check = CheckSpanProgram(c.program, c.destination, c.withSource ? &c.source : nullptr);
    EXPECT_EQ(check.ok, c.ok) << c.what;
  }
  const std::vector<std::uint8_t> odd{0x01, 0x08, 0x02};
  // The dry run rounds 3 bytes up to 4 as the renderers do, so both agree on where a program ends.
  EXPECT_EQ(CheckSpanProgram(odd, screen, nullptr).length, 4u);
}

}  // namespace
}  // namespace vireo
