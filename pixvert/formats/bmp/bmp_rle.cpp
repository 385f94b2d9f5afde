/*
 * Expands run-length bytes into one-byte pixels for both encodings. Each decoder steps through the
 * data by its leading byte: a non-zero count is a run, while a zero passes to the shared escape
 * step, which ends a row or the picture, moves the position or calls the decoder's own literal.
 * The writer keeps the row and column, and the read position advances by the encoded length even
 * when pixels are cut.
 */
#include "pixvert/formats/bmp/bmp_rle.h"

#include <algorithm>

namespace pixvert {
namespace {

// What is left of the current row for `count` more pixels.
std::size_t room_for(const BoundedRowWriter& rows, std::size_t width, std::size_t count) {
  // The column test comes first so that the unsigned subtraction cannot wrap. At width 10 and
  // column 8, a run of 5 gets room for 2.
  if (rows.finished() || rows.column() >= width) return 0;
  return std::min(count, width - rows.column());
}

// The shared escape handling of both decoders. `literal(count, at)` places an absolute run
// and answers the data bytes it took. Returns false when decoding ends.
template <class Literal>
bool escape(std::span<const std::uint8_t> data, std::size_t& at, BoundedRowWriter& rows,
            Literal literal) {
  if (at >= data.size()) return false;
  const std::uint8_t code = data[at++];
  switch (code) {
    case 0:
      return rows.next_row() && !rows.finished();
    case 1:
      return false;
    case 2: {
      if (at + 2 > data.size()) return false;
      const std::uint8_t right = data[at], down = data[at + 1];
      at += 2;
      return rows.move(right, down);
    }
    default: {
      // Five RLE4 pixels take 3 bytes plus 1 of padding, so the position moves by 4. A literal
      // that the data cuts short pushes it past the end, which stops the decoding.
      const std::size_t used = literal(code, at);
      at += used + (used % 2);  // literals end on a 16-bit boundary
      return at <= data.size();
    }
  }
}

}  // namespace

void decode_rle8(std::span<const std::uint8_t> data, std::size_t width, BoundedRowWriter& rows) {
  const auto literal = [&](std::size_t count, std::size_t at) {
    const std::size_t available = std::min(count, data.size() - at);
    rows.copy(data.subspan(at, room_for(rows, width, available)));
    return count;
  };
  std::size_t at = 0;
  while (at + 1 < data.size()) {
    const std::uint8_t count = data[at];
    if (count != 0) {
      rows.run(data[at + 1], room_for(rows, width, count));
      at += 2;
      continue;
    }
    ++at;
    if (!escape(data, at, rows, literal)) return;
  }
}

void decode_rle4(std::span<const std::uint8_t> data, std::size_t width, BoundedRowWriter& rows) {
  const auto literal = [&](std::size_t count, std::size_t at) {
    const std::size_t bytes = (count + 1) / 2;
    for (std::size_t i = 0; i < count && at + i / 2 < data.size(); ++i) {
      if (room_for(rows, width, 1) == 0) break;
      const std::uint8_t pair = data[at + i / 2];
      rows.put(i % 2 == 0 ? pair >> 4 : pair & 0x0F);
    }
    return bytes;
  };
  std::size_t at = 0;
  while (at + 1 < data.size()) {
    const std::uint8_t count = data[at];
    if (count != 0) {
      const std::uint8_t pair = data[at + 1];
      const std::size_t placed = room_for(rows, width, count);
      // A count of 5 with the value 0x1F places 1, 15, 1, 15, 1.
      for (std::size_t i = 0; i < placed; ++i) rows.put(i % 2 == 0 ? pair >> 4 : pair & 0x0F);
      at += 2;
      continue;
    }
    ++at;
    if (!escape(data, at, rows, literal)) return;
  }
}

}  // namespace pixvert
