/*
 * Steps through a program with one byte index, one row offset and one pixel offset, testing each
 * move against the destination and, for copies, the source too. The lengths and operand sizes come
 * from the same functions the renderers call, so both decode a program alike. Each failed test
 * returns the result at once with ok still false; reaching the end code is the one way to set it.
 * Program bytes are read only after the index or the remaining size has been checked.
 */
#include "spans/span_validator.h"

#include "spans/span_codes.h"

namespace vireo {
namespace {

// The current row and position of one picture (destination or source), relative to its start.
struct Cursor {
  const SpanArea& area;
  bool RowInside(std::int64_t rowOffset) const {
    const std::int64_t row = area.y + rowOffset;
    // A row equal to the height passes, because ending the last row steps one past it before the
    // end code is read. With y 0 and height 10, the tenth row end gives row 10; RunInside still
    // refuses to paint there.
    return row >= 0 && row <= area.height;
  }
  bool RunInside(std::int64_t rowOffset, std::int64_t offset, std::int64_t count) const {
    const std::int64_t row = area.y + rowOffset;
    const std::int64_t x = area.x + offset;
    return row >= 0 && row < area.height && x >= 0 && x + count <= area.width;
  }
  bool PositionInside(std::int64_t offset) const {
    const std::int64_t x = area.x + offset;
    // The right edge itself is allowed, since a run that fills the row leaves the position at the
    // width.
    return x >= 0 && x <= area.width;
  }
};

}  // namespace

SpanCheck CheckSpanProgram(std::span<const std::uint8_t> bytes, const SpanArea& destination,
                           const SpanArea* source) {
  SpanCheck result;
  const Cursor out{destination};
  const SpanArea noSource{};
  // Cursor holds a reference, so the empty area has to be a named object that lives as long as
  // this cursor.
  const Cursor in{source ? *source : noSource};
  std::size_t at = 0;
  std::int64_t row = 0;
  auto inside = [&](std::int64_t rows) { return out.RowInside(rows) && (!source || in.RowInside(rows)); };
  if (!inside(0) || !out.PositionInside(0) || (source && !in.PositionInside(0))) return result;

  auto readRowMode = [&](std::uint8_t& mode) {
    for (;;) {
      if (at >= bytes.size()) return false;
      mode = bytes[at++];
      if (mode <= spans::kRowModePaintFirst) return true;
      // Mode 2 goes back one row, 3 stays and 5 goes two rows down; each step is tested, even when
      // a later one would return inside.
      row += std::int64_t(mode) - spans::kRowMoveBias;
      if (!inside(row)) return false;
    }
  };
  std::uint8_t mode = 0;
  if (!readRowMode(mode)) return result;
  for (;;) {
    std::int64_t offset = 0;
    bool painting = mode == spans::kRowModePaintFirst;
    for (;;) {
      if (at >= bytes.size()) return result;
      const std::uint8_t c = bytes[at++];
      if (c <= spans::kEndProgram) {
        if (c == spans::kEndProgram) {
          result.ok = true;
          result.length = spans::AlignedProgramLength(at);
          return result;
        }
        ++row;
        if (!inside(row)) return result;
        if (c == spans::kEndRowNewMode && !readRowMode(mode)) return result;
        break;
      }
      const std::size_t operandBytes = painting ? spans::PaintOperandBytes(c) : spans::SkipOperandBytes(c);
      // The index never passes the size, so this subtraction cannot wrap. It must come before the
      // length is decoded, which reads the operand bytes.
      if (bytes.size() - at < operandBytes) return result;
      const std::uint8_t* operand = bytes.data() + at;
      at += operandBytes;
      const std::int64_t n = std::int64_t(painting ? spans::PaintLength(c, operand) : spans::SkipLength(c, operand));
      if (painting) {
        if (!out.RunInside(row, offset, n) || (source && !in.RunInside(row, offset, n))) return result;
        result.paintedPixels += std::uint64_t(n);
      }
      offset += n;
      // Skips are held to the row as well: from x 90 in a width of 100, skip code 14 moves 10
      // pixels and passes, while 15 moves 11 and fails.
      if (!out.PositionInside(offset) || (source && !in.PositionInside(offset))) return result;
      painting = !painting;
    }
  }
}

}  // namespace vireo
