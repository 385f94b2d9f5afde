/*
 * Unpacks and packs run-length coded bytes. Decoding comes in two forms: one fills a single row
 * and moves the caller's position on, so repeated calls walk through consecutive rows, and the
 * other takes a whole block and refuses whatever does not fit. Packing appends to the caller's
 * vector, and its output can be unpacked as a whole block with the same unit. Nothing is kept
 * between calls.
 */
#include "pixvert/formats/packbits/packbits.h"

#include <algorithm>
#include <cstring>

namespace pixvert {

bool unpack_row_cut(std::span<const std::uint8_t> data, std::size_t& position, std::span<std::uint8_t> row) {
  std::size_t filled = 0;
  while (filled < row.size()) {
    if (position >= data.size()) return false;
    const auto control = static_cast<std::int8_t>(data[position++]);
    if (control == -128) continue;
    if (control >= 0) {
      const std::size_t count = static_cast<std::size_t>(control) + 1;
      // Compared by subtraction, which cannot wrap because `position` never passes the end. The
      // whole literal must be present, even if the row takes only part of it.
      if (data.size() - position < count) return false;
      const std::size_t kept = std::min(count, row.size() - filled);
      std::memcpy(row.data() + filled, data.data() + position, kept);
      // Moves past the full literal, not just the part kept: with 3 bytes of row left, control 7
      // copies 3 bytes but consumes 8. The surplus is not carried into the next row.
      position += count;
      filled += kept;
    } else {
      if (position >= data.size()) return false;
      const std::uint8_t value = data[position++];
      const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(1 - control), row.size() - filled);
      std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(filled), kept, value);
      filled += kept;
    }
  }
  return true;
}

std::optional<std::size_t> unpack_whole(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out,
                                        std::size_t unit) {
  std::size_t position = 0, filled = 0;
  while (position < packed.size()) {
    const std::uint8_t control = packed[position++];
    if (control == 128) return std::nullopt;
    const bool literal = control < 128;
    // The control byte is unsigned here, so 257 - n equals the signed form's 1 - n: 254 (-2)
    // repeats three times, 129 (-127) 128 times.
    const std::size_t units = literal ? std::size_t{control} + 1 : 257 - std::size_t{control};
    const std::size_t bytes = units * unit;
    // Each code is checked before it is written, but codes before a bad one have already changed
    // `out`.
    if (out.size() - filled < bytes) return std::nullopt;
    if (literal) {
      if (packed.size() - position < bytes) return std::nullopt;
      std::memcpy(out.data() + filled, packed.data() + position, bytes);
      position += bytes;
    } else {
      if (packed.size() - position < unit) return std::nullopt;
      for (std::size_t k = 0; k < units; ++k) std::memcpy(out.data() + filled + k * unit, packed.data() + position, unit);
      position += unit;
    }
    filled += bytes;
  }
  return filled;
}

void pack_row(std::span<const std::uint8_t> row, std::size_t unit, std::vector<std::uint8_t>& out) {
  // `unit` must not be 0, and bytes at the end that do not fill a unit are not packed.
  const std::size_t count = row.size() / unit;
  const auto same = [&](std::size_t a, std::size_t b) { return std::memcmp(&row[a * unit], &row[b * unit], unit) == 0; };
  const auto put_units = [&](std::size_t first, std::size_t n) {
    out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(first * unit),
               row.begin() + static_cast<std::ptrdiff_t>((first + n) * unit));
  };
  std::size_t at = 0;
  while (at < count) {
    std::size_t run = 1;
    while (at + run < count && same(at, at + run)) ++run;
    if (run >= 2) {
      std::size_t left = run;
      while (left > 0) {
        std::size_t piece = std::min<std::size_t>(left, 128);
        // A run of 257 goes out as 128, 127 and 2.
        if (left == 129) piece = 127;  // leaves 2, never a run of one
        out.push_back(static_cast<std::uint8_t>(257 - piece));
        put_units(at, 1);
        left -= piece;
        at += piece;
      }
      continue;
    }
    // A literal: up to the next two equal units, the row's end or 128 units.
    std::size_t length = 1;
    // The unit at `at` is known to differ from its neighbour, so the look-ahead starts one further
    // on. For A B C C the literal takes A B and leaves C C to be a run.
    while (at + length < count && length < 128 && !(at + length + 1 < count && same(at + length, at + length + 1)))
      ++length;
    out.push_back(static_cast<std::uint8_t>(length - 1));
    put_units(at, length);
    at += length;
  }
}

}  // namespace pixvert
