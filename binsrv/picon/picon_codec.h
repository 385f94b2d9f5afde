// binsrv2's picon codec: 24-bit pictures whose sides are multiples of 8 (at most 12288 pixels)
// made into a 32-byte record header and its data, and back, bit for bit as records written
// earlier hold them. Luma and 2 x 2 reduced chroma go through two levels of a sum-and-difference
// pyramid each; the low bands are stored as bytes and the detail bands as three Huffman streams
// of whole 32-bit words, least significant bit first, each closed by the end symbol.
//
// Two decoders give the same bytes: the plain one works byte by byte and looks the colours up in
// tables, the "MMX" one works on many bytes at a time in vector registers and, where the
// processor has 256-bit vectors, computes the colours 32 pixels at a time. Both take
// fixed-layout paths for the common widths 64 and 128.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "binsrv/bitmap_surface.h"

namespace binsrv {

// Bytes 0-7 belong to the record's keeper (the picon store's time stamp).
struct PiconRecordHeader {
  std::uint64_t stamp;
  std::uint8_t format;
  std::uint8_t tables[3];
  std::uint16_t width;
  std::uint16_t height;
  std::uint32_t dataLength;
  std::uint32_t streamLength[3];
};
static_assert(sizeof(PiconRecordHeader) == 32);

inline constexpr std::uint8_t kPiconFormatCoded = 1;
inline constexpr std::size_t kPiconMaxPixels = 12288;

// The header in the first 32 bytes, or nothing when there are fewer.
std::optional<PiconRecordHeader> ReadPiconHeader(std::span<const std::uint8_t> record);
void WritePiconHeader(const PiconRecordHeader& header, std::span<std::uint8_t, 32> out);

// True for sizes the codec takes: sides multiples of 8, at most kPiconMaxPixels in all.
bool PiconCodable(int width, int height);

class PiconCodec {
 public:
  enum class Decoder { plain, mmx };
  explicit PiconCodec(Decoder decoder);

  // Fills header bytes 8-31 (the stamp is left alone) and the data. E_FAIL for a picture that
  // is not 24-bit or not of a size the codec takes; the picture's rows are `stride` apart.
  HRESULT Encode(const BinImageDescriptor& picture, PiconRecordHeader* header, std::vector<std::uint8_t>* data) const;

  // Writes the picture (rows of width x 3 bytes, blue, green, red) into `pixels`. E_FAIL, with
  // `pixels` untouched, for a format other than 1, a size the codec does not take, streams
  // outside the data, a stream that does not hold exactly its band's values and the end
  // symbol, or `pixels` too small.
  HRESULT Decode(const PiconRecordHeader& header, std::span<const std::uint8_t> data,
                 std::span<std::uint8_t> pixels) const;

 private:
  Decoder decoder_;
};

}  // namespace binsrv
