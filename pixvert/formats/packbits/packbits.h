// The run-length byte coding that picture files of several origins share: a signed control
// byte n, then n + 1 literal units (0 to 127) or one unit repeated 1 - n times (-1 to -127).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixvert {

// Decodes from `data` at `position` until `row` is full, in byte units. Control byte -128 is
// no code. A run or literal that reaches past the row's end is cut there, its bytes still
// taken from the data. False when the data end before the row is full.
bool unpack_row_cut(std::span<const std::uint8_t> data, std::size_t& position, std::span<std::uint8_t> row);

// Decodes all of `packed` into `out`, in units of `unit` bytes (1 or 2); the bytes written.
// Nothing when a control byte is -128, the data end inside a code, or `out` would overflow.
std::optional<std::size_t> unpack_whole(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out,
                                        std::size_t unit);

// Appends `row` packed in units of `unit` bytes: runs of 2 to 128 equal units, literals of up to
// 128, never the control byte -128; a run of 129 is written as 127 and 2 so that no run of one
// is left.
void pack_row(std::span<const std::uint8_t> row, std::size_t unit, std::vector<std::uint8_t>& out);

}  // namespace pixvert
