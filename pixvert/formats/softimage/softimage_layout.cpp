/*
 * Converts the still's header between bytes and struct, tests header and packets, and codes pixel
 * rows. A packet names the channels it carries, and softimage_channel_bytes turns that mask into
 * byte positions within a pixel in memory. The decoder uses this list to spread a packet's
 * samples, so several packets can fill one row in turn, each leaving the others' bytes alone. The
 * position in the data is passed from call to call by the caller; nothing is stored here.
 */
#include "pixvert/formats/softimage/softimage_layout.h"

#include <algorithm>
#include <cstring>

namespace pixvert {
namespace {

std::uint16_t word_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}
std::uint32_t long_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(word_at(b, at)) << 16 | word_at(b, at + 2);
}
// Only the low 16 bits are written, so put_long can hand over its upper half by a plain shift.
void put_word(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}
void put_long(std::uint8_t* at, std::uint32_t value) {
  put_word(at, value >> 16);
  put_word(at + 2, value & 0xFFFF);
}

constexpr std::array<std::uint8_t, 4> kIdentifier = {'P', 'I', 'C', 'T'};

}  // namespace

// Numbers are stored highest byte first. The offsets leave no gaps, from the magic at 0 to the
// padding at 102, and softimage_header_bytes must use the same ones.
SoftImageHeader softimage_header_from_bytes(std::span<const std::uint8_t, kSoftImageHeaderSize> b) {
  SoftImageHeader h{};
  h.magic = long_at(b, 0);
  h.version = long_at(b, 4);
  std::copy_n(b.begin() + 8, 80, h.comment.begin());
  std::copy_n(b.begin() + 88, 4, h.identifier.begin());
  h.width = word_at(b, 92);
  h.height = word_at(b, 94);
  h.ratio = long_at(b, 96);
  h.fields = word_at(b, 100);
  h.padding = word_at(b, 102);
  return h;
}

std::array<std::uint8_t, kSoftImageHeaderSize> softimage_header_bytes(const SoftImageHeader& h) {
  std::array<std::uint8_t, kSoftImageHeaderSize> b{};
  put_long(&b[0], h.magic);
  put_long(&b[4], h.version);
  std::copy(h.comment.begin(), h.comment.end(), b.begin() + 8);
  std::copy(h.identifier.begin(), h.identifier.end(), b.begin() + 88);
  put_word(&b[92], h.width);
  put_word(&b[94], h.height);
  put_long(&b[96], h.ratio);
  put_word(&b[100], h.fields);
  put_word(&b[102], h.padding);
  return b;
}

// Sides, version and ratio are not tested, so a recognised header can still declare a width or
// height of 0.
bool softimage_header_recognised(const SoftImageHeader& h) {
  return h.magic == kSoftImageMagic && h.identifier == kIdentifier && h.fields <= 3;
}

// At least one of the four known channels must be present; other bits in the mask do not matter.
bool softimage_packet_recognised(const SoftImagePacket& p) {
  return p.chained <= 1 && p.size == 8 && (p.type == kPacketPlain || p.type == kPacketMixed) &&
         (p.channels & (kChannelRed | kChannelGreen | kChannelBlue | kChannelAlpha)) != 0;
}

// The list follows the file's order of red, green, blue, alpha, and its values are places in a
// blue, green, red, alpha pixel. A mask of red and blue gives 2, 0. Its length is also the number
// of bytes a pixel takes in the packet.
std::vector<int> softimage_channel_bytes(std::uint8_t channels) {
  std::vector<int> bytes;
  if (channels & kChannelRed) bytes.push_back(2);
  if (channels & kChannelGreen) bytes.push_back(1);
  if (channels & kChannelBlue) bytes.push_back(0);
  if (channels & kChannelAlpha) bytes.push_back(3);
  return bytes;
}

// On entry *at must not lie beyond the data, or the subtractions would wrap. It moves on only when
// the row was decoded; after a failure it is unchanged, though the row may be partly written.
bool softimage_decode_packet(std::span<const std::uint8_t> data, std::size_t* at, const SoftImagePacket& packet,
                             std::size_t width, std::size_t pixelBytes, std::uint8_t* row) {
  const std::size_t samples = softimage_channel_bytes(packet.channels).size();
  const std::vector<int> order = softimage_channel_bytes(packet.channels);
  // A channel without a place in the target pixel is read but not stored, such as alpha at byte 3
  // of a 3-byte pixel.
  const auto put = [&](std::size_t x, const std::uint8_t* pixel) {
    for (std::size_t s = 0; s < samples; ++s)
      if (static_cast<std::size_t>(order[s]) < pixelBytes) row[x * pixelBytes + static_cast<std::size_t>(order[s])] = pixel[s];
  };
  std::size_t pos = *at;
  if (packet.type == kPacketPlain) {
    if (samples * width > data.size() - pos) return false;
    for (std::size_t x = 0; x < width; ++x, pos += samples) put(x, &data[pos]);
    *at = pos;
    return true;
  }
  for (std::size_t x = 0; x < width;) {
    if (pos >= data.size()) return false;
    const std::uint8_t n = data[pos++];
    if (n < 128) {
      // Codes 0 to 127 stand for 1 to 128 pixels written out in full.
      const std::size_t count = std::size_t{n} + 1;
      if (count > width - x || count * samples > data.size() - pos) return false;
      for (std::size_t i = 0; i < count; ++i, pos += samples) put(x++, &data[pos]);
      continue;
    }
    // Codes 129 to 255 repeat one pixel 2 to 128 times; 128 itself says that a two-byte count
    // follows.
    std::size_t count = std::size_t{n} - 127;
    if (n == 128) {
      if (2 > data.size() - pos) return false;
      count = word_at(data, pos);
      pos += 2;
    }
    // A long count of 0 passes and adds no pixel, but the position still moves on, so the loop
    // ends at the latest when the data runs out.
    if (count > width - x || samples > data.size() - pos) return false;
    for (std::size_t i = 0; i < count; ++i) put(x++, &data[pos]);
    pos += samples;
  }
  *at = pos;
  return true;
}

// Here samples is the number of bytes per pixel and must not be 0; whole pixels are compared, not
// single bytes. A trailing part of a pixel is left out.
void softimage_encode_mixed(std::span<const std::uint8_t> pixels, std::size_t samples, std::vector<std::uint8_t>& out) {
  const std::size_t count = pixels.size() / samples;
  const auto same = [&](std::size_t a, std::size_t b) {
    return std::memcmp(&pixels[a * samples], &pixels[b * samples], samples) == 0;
  };
  std::size_t i = 0;
  while (i < count) {
    std::size_t run = 1;
    while (i + run < count && same(i, i + run)) ++run;
    if (run >= 2) {
      if (run < 128) {
        out.push_back(static_cast<std::uint8_t>(run + 127));
      } else {
        // Runs from 128 up take the long form: 300 pixels become 80 01 2C and the pixel. The count
        // has 16 bits, so a row must not be longer than 65535 pixels.
        out.push_back(128);
        out.push_back(static_cast<std::uint8_t>(run >> 8));
        out.push_back(static_cast<std::uint8_t>(run));
      }
      out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i * samples),
                 pixels.begin() + static_cast<std::ptrdiff_t>((i + 1) * samples));
      i += run;
      continue;
    }
    // Gather pixels until the next two are equal or the row ends.
    std::size_t end = i + 1;
    while (end < count && !(end + 1 < count && same(end, end + 1))) ++end;
    for (std::size_t start = i; start < end;) {
      const std::size_t piece = std::min<std::size_t>(end - start, 128);
      // The code is the number of pixels less one: 200 differing pixels go out as 128 behind code
      // 127 and 72 behind code 71.
      out.push_back(static_cast<std::uint8_t>(piece - 1));
      out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(start * samples),
                 pixels.begin() + static_cast<std::ptrdiff_t>((start + piece) * samples));
      start += piece;
    }
    i = end;
  }
}

}  // namespace pixvert
