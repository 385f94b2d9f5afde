// The BMP codec: reads and writes the file header, the info header and the colour table of a
// Windows bitmap file over a byte stream, describes the file's row layout to the conversion
// engine and makes the nodes that move rows between a file and a conversion chain.
#pragma once

#include <cstdint>
#include <memory>

#include "pixvert/core/engine/row_converters.h"
#include "pixvert/core/engine/video_format.h"
#include "pixvert/core/reduction/palette_info.h"
#include "pixvert/stream.h"
#include "win/bitmap.h"

namespace pixvert {

#pragma pack(push, 1)
struct BmpFileHeader {
  std::uint16_t type;       // "BM"
  std::uint32_t size;       // of the whole file
  std::uint16_t reserved1;
  std::uint16_t reserved2;
  std::uint32_t offBits;    // where the pixel rows start
};
#pragma pack(pop)
static_assert(sizeof(BmpFileHeader) == 14);

inline constexpr std::uint16_t kBmpType = 0x4D42;  // "BM"
inline constexpr std::size_t kBmpInfoRoom = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

// 0 when the info header is one this codec reads and writes, 1 when not.
int ValidateBmpInfoHeader(const BITMAPINFOHEADER* header);
// 40 plus the colour table (2, 16 or 256 entries for 1, 4 and 8 bits); 0 without a header.
std::uint32_t GetBmpInfoSize(const BITMAPINFOHEADER* header);
// Bytes of a file row: ceil(width x bits / 8) rounded up to 4.
std::uint32_t bmp_file_row_bytes(std::int32_t width, int bits);

class BmpRowReader;
class BmpRowWriter;

class BmpCodec final : public LayoutDescriber {
 public:
  // `header` is the caller's: 40 header bytes followed by room for 256 colour-table entries.
  explicit BmpCodec(BITMAPINFOHEADER* header) : header_(header) {}

  // 0 when the stream starts with "BM" and an info header of 40 bytes, 1 when not.
  HRESULT Probe(IPixvertStream* stream);
  // Reads the file header, the info header and its colour table into the header buffer.
  // 1 for a stream that is not a BMP file or whose info header is not valid (the buffer is
  // then unchanged); E_NOTIMPL for the older 16- and 64-byte headers.
  HRESULT ReadHeader(IPixvertStream* stream);
  // Writes file header, info header and colour table from offset 0.
  HRESULT WriteHeader(IPixvertStream* stream);
  std::unique_ptr<PaletteInfo> GetPalette() const;
  // S_FALSE for 16 bits or more; E_FAIL for a palette of another shape.
  HRESULT SetPalette(const PaletteInfo& palette);
  HRESULT WritePalette(IPixvertStream* stream);
  // Nodes for the header's compression, size and depth. A writer's input holds one byte per
  // pixel for 1 and 4 bits unless `inputBytesPerPixel` says the rows come packed already.
  std::unique_ptr<BmpRowWriter> CreateWriter(bool dibRows, float inputBytesPerPixel = 1.0f) const;
  std::unique_ptr<BmpRowReader> CreateReader(bool dibRows) const;
  std::unique_ptr<PaletteExpander> CreateExpander(std::uint32_t rows,
                                                  std::unique_ptr<PictureConverter> input) const;
  HRESULT Describe(VideoFormatInfo* info, BOOL dibRows) override;

  int GetBitCount() const { return header_ != nullptr ? header_->biBitCount : 0; }
  std::int32_t GetWidth() const { return header_ != nullptr ? header_->biWidth : 0; }
  std::int32_t GetHeight() const;
  // 2, 16 or 256 for 1, 4 and 8 bits; 0 for more.
  std::uint32_t GetColourCount() const;
  const BmpFileHeader& file_header() const { return fileHeader_; }

 private:
  std::uint32_t palette_bytes() const;

  BmpFileHeader fileHeader_{};
  BITMAPINFOHEADER* header_;
};

}  // namespace pixvert
