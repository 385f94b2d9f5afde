/*
 * Converts Pictor headers between file bytes and a struct, decides which headers are accepted, and
 * packs and unpacks run-length blocks. A load parses the header, has it checked through the plane
 * and palette rules, and then unpacks each block with the marker from that block's own head. A
 * save packs bytes piece by piece, choosing a marker for each piece and filling in the block head
 * last. The functions share no state, but both directions must agree on the header offsets and on
 * the run form: marker, count, value, where a count of 0 means that a 16-bit count follows.
 */
#include "pixvert/formats/pictor/pictor_layout.h"

#include <algorithm>

namespace pixvert {
namespace {

// There is no bounds check: the caller must know that at + 1 is inside the span. The bytes 34 12
// give 0x1234.
std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void put_word(std::uint8_t* at, std::size_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void append_word(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Type 4 takes whole 3-byte entries, from one (3 bytes) to 256 (768 bytes). As other types allow
// 16 bytes at most, an accepted header never makes the loader set aside more than 768 bytes for a
// palette.
bool palette_accepted(std::uint16_t type, std::uint16_t length) {
  switch (type) {
    case 0: return length == 0;
    case 1: return length == 2;
    case 2: case 3: return length == 16;
    case 4: return length >= 3 && length <= 768 && length % 3 == 0;
    default: return false;
  }
}

}  // namespace

PictorHeader pictor_header_from_bytes(std::span<const std::uint8_t, kPictorHeaderSize> bytes) {
  PictorHeader h{};
  h.magic = word_at(bytes, 0);
  h.width = word_at(bytes, 2);
  h.height = word_at(bytes, 4);
  h.xOffset = word_at(bytes, 6);
  h.yOffset = word_at(bytes, 8);
  h.planeByte = bytes[10];
  h.marker = bytes[11];
  h.videoMode = bytes[12];
  // Fields after the three single bytes start at odd offsets, so the header cannot be copied
  // straight into the struct, which the compiler may pad.
  h.paletteType = word_at(bytes, 13);
  h.paletteLength = word_at(bytes, 15);
  return h;
}

std::array<std::uint8_t, kPictorHeaderSize> pictor_header_bytes(const PictorHeader& h) {
  std::array<std::uint8_t, kPictorHeaderSize> bytes{};
  put_word(&bytes[0], h.magic);
  put_word(&bytes[2], h.width);
  put_word(&bytes[4], h.height);
  put_word(&bytes[6], h.xOffset);
  put_word(&bytes[8], h.yOffset);
  bytes[10] = h.planeByte;
  bytes[11] = h.marker;
  bytes[12] = h.videoMode;
  put_word(&bytes[13], h.paletteType);
  put_word(&bytes[15], h.paletteLength);
  return bytes;
}

// In general the high four bits hold the planes less one and the low four the bits per plane: 0x08
// is one plane of 8 bits, 0x31 four planes of 1 bit. 0x10 and 0x18 need their own cases, as that
// rule would read them as two planes.
PictorPlanes pictor_planes(std::uint8_t planeByte) {
  switch (planeByte) {
    case 0x10: return {1, 16};
    case 0x18: return {1, 24};
    case 0x28: return {3, 8};
    default: return {(planeByte >> 4) + 1, planeByte & 15};
  }
}

bool pictor_header_recognised(const PictorHeader& h) {
  if (h.magic != kPictorMagic) return false;
  if (h.marker != 0x31 && h.marker != 0x32 && h.marker != 0x33 && h.marker != 0xFF) return false;
  const PictorPlanes planes = pictor_planes(h.planeByte);
  if (planes.planes != 1) return false;
  switch (planes.bits) {
    case 1: case 2: case 4: case 8: case 16: case 24: break;
    default: return false;
  }
  return palette_accepted(h.paletteType, h.paletteLength);
}

std::size_t pictor_row_bytes(std::size_t width, int bitsPerPixel) {
  // Rounds up to whole bytes: 9 pixels of 4 bits are 36 bits and take 5 bytes.
  return (width * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
}

std::optional<std::vector<std::uint8_t>> pictor_unpack_block(std::span<const std::uint8_t> packed,
                                                             std::uint8_t marker, std::size_t unpackedSize) {
  std::vector<std::uint8_t> out;
  out.reserve(unpackedSize);
  std::size_t at = 0;
  // Stops as soon as the size is reached, so packed bytes left over are ignored and a size of 0
  // gives an empty vector, not a failure.
  while (out.size() < unpackedSize) {
    if (at >= packed.size()) return std::nullopt;
    const std::uint8_t byte = packed[at++];
    if (byte != marker) {
      out.push_back(byte);
      continue;
    }
    if (at >= packed.size()) return std::nullopt;
    std::size_t count = packed[at++];
    // A zero count announces a 16-bit one: marker, 0, 2C, 01, value stands for 300 copies.
    if (count == 0) {
      if (at + 2 > packed.size()) return std::nullopt;
      count = word_at(packed, at);
      at += 2;
    }
    // Subtracting cannot wrap, since the loop runs only while out is shorter than unpackedSize.
    // The check comes before the insert, so a run never grows the output past its declared size.
    if (at >= packed.size() || count > unpackedSize - out.size()) return std::nullopt;
    out.insert(out.end(), count, packed[at++]);
  }
  return out;
}

std::uint8_t pictor_choose_marker(std::span<const std::uint8_t> bytes) {
  std::array<std::size_t, 256> counts{};
  for (std::uint8_t b : bytes) ++counts[b];
  // The end of the range is exclusive, which keeps 255 out, and min_element returns the first
  // minimum. For the bytes 0 0 1 the result is 2, the first value that does not occur.
  return static_cast<std::uint8_t>(std::min_element(counts.begin(), counts.begin() + 255) - counts.begin());
}

// largestPiece must be above 0, or the loop would not advance, and small enough that both the
// unpacked and the packed size of a piece fit 16 bits. Empty input adds no block.
std::size_t pictor_pack_blocks(std::span<const std::uint8_t> bytes, std::size_t largestPiece,
                               std::vector<std::uint8_t>& out) {
  std::size_t blocks = 0;
  for (std::size_t start = 0; start < bytes.size(); start += largestPiece, ++blocks) {
    const std::span<const std::uint8_t> piece = bytes.subspan(start, std::min(largestPiece, bytes.size() - start));
    const std::uint8_t marker = pictor_choose_marker(piece);
    // An index, not a pointer, marks the head, because appending may move the vector's memory.
    const std::size_t head = out.size();
    out.resize(head + kPictorBlockHeadSize);
    for (std::size_t i = 0; i < piece.size();) {
      std::size_t run = 1;
      while (i + run < piece.size() && piece[i + run] == piece[i]) ++run;
      // A packed run costs at least 3 bytes, so only runs of 4 or more gain. A byte equal to the
      // marker must be packed even when single, or the unpacker would take it for the start of a
      // run.
      if (run > 3 || piece[i] == marker) {
        out.push_back(marker);
        if (run <= 255) {
          out.push_back(static_cast<std::uint8_t>(run));
        } else {
          out.push_back(0);
          append_word(out, run);
        }
        out.push_back(piece[i]);
      } else {
        out.insert(out.end(), run, piece[i]);
      }
      i += run;
    }
    // The stored size counts the 5 head bytes, which the loader subtracts again: 100 equal bytes
    // pack to 3 and give a size of 8.
    put_word(&out[head], out.size() - head);
    put_word(&out[head + 2], piece.size());
    out[head + 4] = marker;
  }
  return blocks;
}

}  // namespace pixvert
