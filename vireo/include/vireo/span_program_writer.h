#pragma once
// Writes span programs from rows of alternating skip and paint runs, choosing the
// short, one-byte and two-byte code forms by length as a compiler of effects would.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vireo::fx {

// One row: runs alternate, starting with a skip when `paintFirst` is false. A run of 0 pixels
// cannot be coded except as the first skip of a row (mode 1 is used instead).
struct SpanRow {
  int rowMove = 1;  // rows from the previous row's start (1 = the next row; the first row: from the start)
  bool paintFirst = false;
  std::vector<std::uint32_t> runs;
};

class SpanEncoder {
 public:
  // `hint` picks among the equivalent paint codes (the store-sequence hint), 0..3.
  static std::vector<std::uint8_t> Encode(const std::vector<SpanRow>& rows, int hint = 0) {
    std::vector<std::uint8_t> out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const SpanRow& row = rows[r];
      if (r > 0) out.push_back(1);  // end of the previous row, a row-mode byte follows
      int move = r == 0 ? row.rowMove : row.rowMove - 1;
      while (move != 0) {
        const int step = move > 0 ? std::min(move, 252) : std::max(move, -1);
        out.push_back(std::uint8_t(step + 3));
        move -= step;
      }
      out.push_back(row.paintFirst ? 1 : 0);
      bool painting = row.paintFirst;
      for (std::uint32_t n : row.runs) {
        if (painting) Paint(out, n, hint);
        else Skip(out, n);
        painting = !painting;
      }
    }
    out.push_back(2);
    if (out.size() % 2) out.push_back(0);
    return out;
  }

  static void Skip(std::vector<std::uint8_t>& out, std::uint32_t n) {
    if (n >= 1 && n <= 251) {
      out.push_back(std::uint8_t(n + 4));
    } else if (n >= 252 && n <= 507) {
      out.push_back(4);
      out.push_back(std::uint8_t(n - 252));
    } else if (n >= 508 && n <= 66043) {
      out.push_back(3);
      out.push_back(std::uint8_t((n - 508) & 0xFF));
      out.push_back(std::uint8_t((n - 508) >> 8));
    } else {
      throw std::invalid_argument("skip length cannot be coded");
    }
  }

  static void Paint(std::vector<std::uint8_t>& out, std::uint32_t n, int hint) {
    if (n >= 1 && n <= 62) {
      out.push_back(std::uint8_t(8 + 4 * (n - 1) + hint));
    } else if (n >= 63 && n <= 318) {
      out.push_back(std::uint8_t(4 + hint));
      out.push_back(std::uint8_t(n - 63));
    } else if (n >= 319 && n <= 65854) {
      out.push_back(3);
      out.push_back(std::uint8_t((n - 319) & 0xFF));
      out.push_back(std::uint8_t((n - 319) >> 8));
    } else {
      throw std::invalid_argument("paint length cannot be coded");
    }
  }
};

}  // namespace vireo::fx
