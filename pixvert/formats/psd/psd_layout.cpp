/*
 * Translates between big-endian bytes and the values the PSD code works with: the header in both
 * directions, later fields through PsdReader, and rows through PackBits. The header functions take
 * exactly kPsdHeaderSize bytes, so their fixed offsets need no length checks. The reader's numbers
 * all pass through bytes(), which checks the bounds and sets a failure that nothing clears. A
 * decoded header is only raw values until psd_header_recognised accepts it; psd_merged_planes then
 * derives from it the plane layout that decoding follows.
 */
#include "pixvert/formats/psd/psd_layout.h"

#include <algorithm>
#include <cstring>

#include "pixvert/pixel_format.h"

namespace pixvert {
namespace {

using HeaderBytes = std::span<const std::uint8_t, kPsdHeaderSize>;

std::uint16_t word_at(HeaderBytes bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

std::uint32_t number_at(HeaderBytes bytes, std::size_t offset) {
  // The high word is widened before the shift: as a promoted int, a word of 0x8000 or more would
  // overflow when moved up by 16.
  return std::uint32_t{word_at(bytes, offset)} << 16 | word_at(bytes, offset + 2);
}

void put(std::array<std::uint8_t, kPsdHeaderSize>& bytes, std::size_t offset, std::uint32_t value, std::size_t width) {
  // The most significant byte goes first: 258 with a width of 2 is shifted by 8, then by 0, giving
  // 1 and 2.
  for (std::size_t k = 0; k < width; ++k) bytes[offset + k] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - k)));
}

// The array reference accepts only literals of four characters; the fifth element is the
// terminator, which is dropped.
constexpr PsdKey key(const char (&text)[5]) { return {text[0], text[1], text[2], text[3]}; }

}  // namespace

// A key's position here is the number psd_blend_index returns, so reordering changes what stored
// indices mean. Trailing spaces belong to the keys.
const std::array<PsdKey, kPsdBlendKeyCount> kPsdBlendKeys = {
    key("norm"), key("dark"), key("lite"), key("hue "), key("sat "), key("colr"), key("lum "),
    key("mul "), key("scrn"), key("diss"), key("over"), key("hLit"), key("sLit"), key("diff")};

int psd_blend_index(const PsdKey& wanted) {
  const auto* found = std::find(kPsdBlendKeys.begin(), kPsdBlendKeys.end(), wanted);
  return found == kPsdBlendKeys.end() ? -1 : static_cast<int>(found - kPsdBlendKeys.begin());
}

// Fields are decoded one by one because a plain copy of the struct would leave the numbers in file
// byte order. Values are not checked here.
PsdHeader psd_header_from_bytes(HeaderBytes bytes) {
  PsdHeader header{};
  std::memcpy(header.signature.data(), bytes.data(), 4);
  header.version = word_at(bytes, 4);
  std::copy_n(bytes.begin() + 6, header.reserved.size(), header.reserved.begin());
  header.channels = word_at(bytes, 12);
  header.height = number_at(bytes, 14);
  header.width = number_at(bytes, 18);
  header.bitsPerChannel = word_at(bytes, 22);
  header.mode = word_at(bytes, 24);
  return header;
}

std::array<std::uint8_t, kPsdHeaderSize> psd_header_bytes(const PsdHeader& header) {
  // The offsets below mirror psd_header_from_bytes and have to change together with it.
  std::array<std::uint8_t, kPsdHeaderSize> bytes{};
  std::memcpy(bytes.data(), header.signature.data(), 4);
  put(bytes, 4, header.version, 2);
  std::copy(header.reserved.begin(), header.reserved.end(), bytes.begin() + 6);
  put(bytes, 12, header.channels, 2);
  put(bytes, 14, header.height, 4);
  put(bytes, 18, header.width, 4);
  put(bytes, 22, header.bitsPerChannel, 2);
  put(bytes, 24, header.mode, 2);
  return bytes;
}

PsdHeader psd_save_header(std::uint16_t channels, std::uint32_t width, std::uint32_t height) {
  PsdHeader header{};
  header.signature = key("8BPS");
  header.version = 1;
  header.channels = channels;
  header.height = height;
  header.width = width;
  header.bitsPerChannel = 8;
  header.mode = channels == 1 ? kPsdIndexed : kPsdRgb;
  return header;
}

bool psd_header_recognised(const PsdHeader& header) {
  if (header.signature != key("8BPS") || header.version != 1) return false;
  if (header.channels < 1 || header.channels > kPsdMostChannels) return false;
  if (header.width < 1 || header.width > kPsdLargestSide || header.height < 1 || header.height > kPsdLargestSide)
    return false;
  if (header.bitsPerChannel != 8 && header.bitsPerChannel != 16) return false;
  switch (header.mode) {
    case kPsdGrey: return true;
    // A palette index is a single byte, so 16-bit samples have no meaning here.
    case kPsdIndexed: return header.bitsPerChannel == 8;
    case kPsdRgb: return header.channels >= 3;
    case kPsdCmyk: return header.channels >= 4;
    default: return false;
  }
}

std::size_t psd_colour_planes(std::uint16_t mode) {
  switch (mode) {
    case kPsdRgb: return 3;
    case kPsdCmyk: return 4;
    default: return 1;
  }
}

PsdPlanes psd_merged_planes(const PsdHeader& header) {
  PsdPlanes planes;
  planes.mode = header.mode;
  planes.colours = psd_colour_planes(header.mode);
  // Planes past the first extra one are not used: an RGB file of 5 channels gives 3 colours plus
  // alpha, so used() is 4.
  planes.alpha = header.mode != kPsdIndexed && header.channels > planes.colours;
  planes.bytesPerSample = header.bitsPerChannel / 8;
  return planes;
}

std::uint32_t psd_pixel_format(std::size_t outputChannels) {
  return outputChannels == 1 ? PF_PAL8 : outputChannels == 4 ? PF_RGBA32 : PF_RGB24;
}

// ---- PsdReader ----

std::uint8_t PsdReader::byte() {
  const auto b = bytes(1);
  return b.empty() ? 0 : b[0];
}

std::uint16_t PsdReader::word() {
  const auto b = bytes(2);
  return b.empty() ? 0 : static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::uint32_t PsdReader::number() {
  const auto b = bytes(4);
  return b.empty() ? 0 : std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

std::span<const std::uint8_t> PsdReader::bytes(std::size_t count) {
  // Comparing with remaining() avoids adding count to the position, which could wrap. A failed
  // read leaves the position alone, and a count of 0 gives an empty span without failing, so only
  // ok() tells the two apart.
  if (!ok_ || count > remaining()) {
    ok_ = false;
    return {};
  }
  const auto out = data_.subspan(position_, count);
  position_ += count;
  return out;
}

void PsdReader::skip(std::uint64_t count) {
  // The comparison is made in 64 bits, before the count is narrowed to size_t.
  if (!ok_ || count > remaining()) {
    ok_ = false;
    return;
  }
  position_ += static_cast<std::size_t>(count);
}

std::span<const std::uint8_t> PsdReader::section() {
  // If the length itself cannot be read it comes back as 0, and bytes(0) still returns empty
  // because the reader has already failed.
  const std::uint32_t length = number();
  return bytes(length);
}

void psd_put_word(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void psd_put_number(std::vector<std::uint8_t>& out, std::uint32_t value) {
  psd_put_word(out, static_cast<std::uint16_t>(value >> 16));
  psd_put_word(out, static_cast<std::uint16_t>(value));
}

// ---- PackBits ----

bool psd_unpack_row(std::span<const std::uint8_t> packed, std::span<std::uint8_t> row) {
  std::size_t in = 0, out = 0;
  // Neither index passes the end of its span, so the subtractions in the checks below cannot wrap.
  while (in < packed.size()) {
    const std::uint8_t head = packed[in++];
    if (head < 128) {
      const std::size_t count = std::size_t{head} + 1;
      if (count > packed.size() - in || count > row.size() - out) return false;
      std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(in), count, row.begin() + static_cast<std::ptrdiff_t>(out));
      in += count;
      out += count;
    } else if (head > 128) {
      // Repeat counts run backwards: a head of 255 means 2 copies, 129 means 128.
      const std::size_t count = 257 - std::size_t{head};
      if (in == packed.size() || count > row.size() - out) return false;
      std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(out), count, packed[in++]);
      out += count;
    }
    // 128 is a packet of nothing: some writers close every row with one.
  }
  return out == row.size();
}

std::size_t psd_pack_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
  const std::size_t before = out.size();
  const std::size_t n = row.size();
  std::size_t at = 0;
  while (at < n) {
    std::size_t run = 1;
    while (at + run < n && row[at + run] == row[at]) ++run;
    if (run >= 2) {
      // Never leave a single byte of a run behind: 129 goes out as 127 and 2.
      while (run > 128) {
        // A run of 300 becomes 128, 128 and 44; one of 257 becomes 128, 127 and 2.
        const std::size_t part = run == 129 ? 127 : 128;
        out.push_back(static_cast<std::uint8_t>(257 - part));
        out.push_back(row[at]);
        at += part;
        run -= part;
      }
      out.push_back(static_cast<std::uint8_t>(257 - run));
      out.push_back(row[at]);
      at += run;
      continue;
    }
    // A literal runs up to the first pair of equal bytes, or to the row's end.
    std::size_t end = at + 1;
    while (end < n && !(end + 1 < n && row[end] == row[end + 1])) ++end;
    // For the row 1, 2, 3, 3 the literal ends before the pair, giving 1, 1, 2, and the next turn
    // adds 255, 3. A literal of 200 bytes is split into 128 and 72.
    while (at < end) {
      const std::size_t part = std::min<std::size_t>(end - at, 128);
      out.push_back(static_cast<std::uint8_t>(part - 1));
      out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(at),
                 row.begin() + static_cast<std::ptrdiff_t>(at + part));
      at += part;
    }
  }
  return out.size() - before;
}

}  // namespace pixvert
