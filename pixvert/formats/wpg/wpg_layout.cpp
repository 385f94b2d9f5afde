/*
 * Turns the file's byte layout into values and back: bitmap heads, the file header, record lengths
 * and run-length coded rows. The encoder works on one row at a time and appends to the caller's
 * buffer, so runs do not cross rows. The decoder takes the whole data at once, builds each row in
 * a buffer and hands it to a callback. It also understands two controls the encoder does not
 * write, 0x00 to repeat a row and 0x80 for a run of 0xFF.
 */
#include "pixvert/formats/wpg/wpg_layout.h"

#include <algorithm>

namespace pixvert {
namespace {

std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void append_word(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

WpgBitmapHead wpg_bitmap_head(std::uint8_t type, std::span<const std::uint8_t> head) {
  // In a kWpgBitmap2 head ten other bytes come before the width. The caller must supply at least 6
  // or 16 bytes, as word_at does not check.
  const std::size_t at = type == kWpgBitmap2 ? 10 : 0;
  return WpgBitmapHead{word_at(head, at), word_at(head, at + 2), word_at(head, at + 4)};
}

std::array<std::uint8_t, kWpgHeaderSize> wpg_header_bytes() {
  return {0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 22, 1, 0, 0, 0, 0, 0};
}

void wpg_append_length(std::vector<std::uint8_t>& out, std::uint32_t length, bool longForm) {
  if (!longForm && length < 0xFF) {
    out.push_back(static_cast<std::uint8_t>(length));
    return;
  }
  // 0xFF marks the longer forms, so 255 itself needs them: FF FF 00. 70000 is 0x11170 and becomes
  // FF 01 80 70 11. Lengths must stay below 2^31, as the top bit carries the flag.
  out.push_back(0xFF);
  if (!longForm && length <= 0x7FFF) {
    append_word(out, length);
    return;
  }
  append_word(out, (length >> 16) | 0x8000);
  append_word(out, length & 0xFFFF);
}

void wpg_encode_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < row.size()) {
    std::size_t run = 1;
    while (i + run < row.size() && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      for (std::size_t left = run; left > 0;) {
        // A run of 300 becomes pieces of 127, 127 and 46. A piece is never empty, so the control
        // never becomes 0x80, which the decoder reads differently.
        const std::size_t piece = std::min<std::size_t>(left, 127);
        out.push_back(static_cast<std::uint8_t>(0x80 | piece));
        out.push_back(row[i]);
        left -= piece;
      }
      i += run;
      continue;
    }
    // Gather bytes until the next two are equal or the row ends.
    std::size_t end = i + 1;
    while (end < row.size() && !(end + 1 < row.size() && row[end] == row[end + 1])) ++end;
    // For A B C C this writes 02 A B, then the next pass writes 82 C.
    for (std::size_t start = i; start < end;) {
      const std::size_t piece = std::min<std::size_t>(end - start, 127);
      out.push_back(static_cast<std::uint8_t>(piece));
      out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(start),
                 row.begin() + static_cast<std::ptrdiff_t>(start + piece));
      start += piece;
    }
    i = end;
  }
}

bool wpg_decode_rows_impl(std::span<const std::uint8_t> data, std::size_t rowBytes, std::size_t rows,
                          bool (*row)(void* context, std::span<const std::uint8_t> bytes), void* context) {
  std::vector<std::uint8_t> current(rowBytes), last(rowBytes);
  std::size_t filled = 0, rowsDone = 0;
  bool haveLast = false;
  const auto complete = [&](std::span<const std::uint8_t> bytes) {
    if (rowsDone >= rows) return false;
    ++rowsDone;
    return row(context, bytes);
  };
  std::size_t at = 0;
  while (at < data.size()) {
    const std::uint8_t control = data[at++];
    if (control == 0x00) {
      // A repeat is accepted only between rows and after one has been completed; its count byte
      // gives the number of further copies.
      if (at >= data.size() || !haveLast || filled != 0) return false;
      for (std::size_t n = data[at++]; n > 0; --n)
        if (!complete(last)) return false;
      continue;
    }
    if (control & 0x80) {
      // After 0x80 the next byte is the count and the value is fixed at 0xFF; otherwise the low
      // seven bits count and the next byte is the value.
      const std::size_t count = control == 0x80 ? (at < data.size() ? data[at] : 0) : control & 0x7F;
      if (at >= data.size() || count > rowBytes - filled) return false;
      const std::uint8_t value = control == 0x80 ? 0xFF : data[at];
      ++at;
      std::fill_n(current.begin() + static_cast<std::ptrdiff_t>(filled), count, value);
      filled += count;
    } else {
      const std::size_t count = control;
      if (count > data.size() - at || count > rowBytes - filled) return false;
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), count,
                  current.begin() + static_cast<std::ptrdiff_t>(filled));
      at += count;
      filled += count;
    }
    if (filled == rowBytes) {
      if (!complete(current)) return false;
      // The swap keeps the finished row for repeats without copying it. The old bytes now in
      // current are all overwritten before it is handed on.
      std::swap(current, last);
      haveLast = true;
      filled = 0;
    }
  }
  // Data that ends inside a row still succeeds, and that partial row is dropped.
  return true;
}

}  // namespace pixvert
