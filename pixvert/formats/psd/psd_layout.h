// The records of a layered picture document: a 26-byte header of big-endian numbers, then four
// sections (colour table, resources, layers and masks, the merged picture), each of the first
// three behind its own 32-bit length. Channel data is stored plane by plane, each row verbatim
// or PackBits-packed behind a table of packed row lengths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pixvert {

inline constexpr std::size_t kPsdHeaderSize = 26;
inline constexpr std::uint16_t kPsdRaw = 0, kPsdPackBits = 1;
inline constexpr std::uint16_t kPsdGrey = 1, kPsdIndexed = 2, kPsdRgb = 3, kPsdCmyk = 4;
inline constexpr std::size_t kPsdPaletteBytes = 768;
// Sides and channel counts beyond these are taken for another kind of file.
inline constexpr std::uint32_t kPsdLargestSide = 30000;
inline constexpr std::uint16_t kPsdMostChannels = 24;

#pragma pack(push, 1)
struct PsdHeader {
  std::array<char, 4> signature;
  std::uint16_t version;
  std::array<std::uint8_t, 6> reserved;
  std::uint16_t channels;
  std::uint32_t height;
  std::uint32_t width;
  std::uint16_t bitsPerChannel;
  std::uint16_t mode;
};
#pragma pack(pop)
static_assert(sizeof(PsdHeader) == kPsdHeaderSize);

PsdHeader psd_header_from_bytes(std::span<const std::uint8_t, kPsdHeaderSize> bytes);
std::array<std::uint8_t, kPsdHeaderSize> psd_header_bytes(const PsdHeader& header);
// A header for a picture of 8-bit channels (mode indexed for one channel, else RGB).
PsdHeader psd_save_header(std::uint16_t channels, std::uint32_t width, std::uint32_t height);

// The signature, version 1, 1 to 24 channels, sides of 1 to 30000, 8 or 16 bits, and a mode
// this translator reads: grey, indexed (8 bits only), RGB (3 channels or more), CMYK (4 or more).
bool psd_header_recognised(const PsdHeader& header);

// How the stored planes of a picture or layer become pixels.
struct PsdPlanes {
  std::uint16_t mode = kPsdRgb;
  std::size_t colours = 3;         // colour planes: 1 grey or indexed, 3 RGB, 4 CMYK
  bool alpha = false;              // a transparency plane follows the colours
  std::size_t bytesPerSample = 1;  // 1 or 2; of two only the first (high) byte counts

  std::size_t used() const { return colours + (alpha ? 1 : 0); }
  // Bytes of one output pixel: 1 indexed, else 3, or 4 with alpha.
  std::size_t output_channels() const { return mode == kPsdIndexed ? 1 : alpha ? 4 : 3; }
};

// The planes of a merged picture: alpha when the file has a plane beyond its colours.
PsdPlanes psd_merged_planes(const PsdHeader& header);
std::size_t psd_colour_planes(std::uint16_t mode);
// 0x4000 (palette) for one output channel, 0x400 for three, 0x800 for four.
std::uint32_t psd_pixel_format(std::size_t outputChannels);

// Reads big-endian numbers from a byte span; a read past the end gives 0 and leaves the reader
// failed for good, so a parser checks once at the end of a record.
class PsdReader {
 public:
  explicit PsdReader(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint8_t byte();
  std::uint16_t word();
  std::uint32_t number();
  std::int32_t signed_number() { return static_cast<std::int32_t>(number()); }
  // The next `count` bytes; empty (and failed) when fewer remain.
  std::span<const std::uint8_t> bytes(std::size_t count);
  void skip(std::uint64_t count);
  // A section behind a 32-bit length: the bytes, and the reader moves past them.
  std::span<const std::uint8_t> section();
  bool ok() const { return ok_; }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return data_.size() - position_; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

// Appends big-endian numbers.
void psd_put_word(std::vector<std::uint8_t>& out, std::uint16_t value);
void psd_put_number(std::vector<std::uint8_t>& out, std::uint32_t value);

// Unpacks one PackBits row into exactly `row.size()` bytes; false when the packets give more or
// fewer or run past `packed`. A 128 header is a packet of nothing.
bool psd_unpack_row(std::span<const std::uint8_t> packed, std::span<std::uint8_t> row);
// Appends one row packed: runs of two or more equal bytes as repeat packets of at most 128,
// everything else as literals of at most 128. Returns the packed length.
std::size_t psd_pack_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out);

// The fourteen blend keys, by the index that the blend-mode property gives and takes.
inline constexpr std::size_t kPsdBlendKeyCount = 14;
using PsdKey = std::array<char, 4>;
extern const std::array<PsdKey, kPsdBlendKeyCount> kPsdBlendKeys;
// The index of `key`, or -1 when it is not one of the fourteen.
int psd_blend_index(const PsdKey& key);

}  // namespace pixvert
