/*
 * Moves the headers and colour table of a Windows bitmap between a byte stream and one buffer the
 * caller owns, and makes row nodes to suit them. ReadHeader fills that buffer, SetPalette changes
 * the colours in it, and WriteHeader and WritePalette send it out. The Create methods and Describe
 * take size, depth and compression from it, so it has to be filled before they are called; without
 * a buffer they fail or return null. The pixel rows are left to the nodes, which work on the
 * stream once the headers are done.
 */
#include "pixvert/core/bmp_codec/bmp_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pixvert/core/bmp_codec/bmp_rows.h"

namespace pixvert {
namespace {

// Read takes the wanted size in `count` and leaves there the size it got, so a stream that ends
// early shows up as a smaller count and becomes E_FAIL.
HRESULT read_exact(IPixvertStream* stream, void* buffer, DWORD bytes) {
  DWORD count = bytes;
  if (HRESULT hr = stream->Read(buffer, &count); FAILED(hr)) return hr;
  return count == bytes ? S_OK : E_FAIL;
}

HRESULT write_exact(IPixvertStream* stream, const void* buffer, DWORD bytes) {
  DWORD count = bytes;
  if (HRESULT hr = stream->Write(buffer, &count); FAILED(hr)) return hr;
  return count == bytes ? S_OK : E_FAIL;
}

std::uint32_t colour_entries(int bits) {
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

}  // namespace

int ValidateBmpInfoHeader(const BITMAPINFOHEADER* h) {
  if (h == nullptr || h->biSize != sizeof(BITMAPINFOHEADER) || h->biPlanes != 1) return 1;
  switch (h->biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return 1;
  }
  // Only plain rows and the run-length form that matches the depth pass; a bit-field header, for
  // one, falls through to 1. Width and height are not looked at here.
  if (h->biCompression == BI_RGB) return 0;
  if (h->biCompression == BI_RLE4 && h->biBitCount == 4) return 0;
  if (h->biCompression == BI_RLE8 && h->biBitCount == 8) return 0;
  return 1;
}

std::uint32_t GetBmpInfoSize(const BITMAPINFOHEADER* header) {
  if (header == nullptr) return 0;
  return sizeof(BITMAPINFOHEADER) + 4 * colour_entries(header->biBitCount);
}

std::uint32_t bmp_file_row_bytes(std::int32_t width, int bits) {
  // 64-bit arithmetic keeps width x bits from overflowing, and a negative width counts as 0. Five
  // pixels of 24 bits are 120 bits, so 15 bytes, rounded up to 16; ten pixels of 1 bit need 2
  // bytes and take 4.
  const std::uint64_t bytes = (static_cast<std::uint64_t>(std::max(width, 0)) * bits + 7) / 8;
  return static_cast<std::uint32_t>((bytes + 3) & ~std::uint64_t{3});
}

HRESULT BmpCodec::Probe(IPixvertStream* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  if (HRESULT hr = stream->Seek(0, kSeekFromStart); FAILED(hr)) return hr;
  // 14 bytes of file header and the first 4 of the info header, whose size field starts at byte
  // 14. A stream of fewer than 18 bytes gives E_FAIL, not S_FALSE.
  std::uint8_t bytes[18] = {};
  DWORD count = sizeof bytes;
  if (HRESULT hr = stream->Read(bytes, &count); FAILED(hr)) return hr;
  if (count < sizeof bytes) return E_FAIL;
  return bytes[0] == 'B' && bytes[1] == 'M' && bytes[14] == 40 ? S_OK : S_FALSE;
}

HRESULT BmpCodec::ReadHeader(IPixvertStream* stream) {
  if (header_ == nullptr) return E_FAIL;
  if (stream == nullptr) return E_INVALIDARG;
  if (HRESULT hr = stream->Seek(0, kSeekFromStart); FAILED(hr)) return hr;
  stream->SetByteOrder(kLittleEndian);
  std::uint8_t raw[sizeof(BmpFileHeader)];
  if (HRESULT hr = read_exact(stream, raw, sizeof raw); FAILED(hr)) return E_FAIL;
  BmpFileHeader file;
  std::memcpy(&file, raw, sizeof file);
  if (file.type != kBmpType || file.offBits < sizeof(BmpFileHeader)) return S_FALSE;
  // The info header and colour table lie between the file header and the bits; only what
  // the header buffer has room for is read.
  const std::uint32_t between = file.offBits - sizeof(BmpFileHeader);
  // With offBits at 1078 this is 1064 bytes, exactly the room there is. A larger gap is cut to
  // that, and the stream then stands short of the pixel rows, so seek to offBits before reading
  // them.
  std::vector<std::uint8_t> info(std::min<std::size_t>(between, kBmpInfoRoom));
  if (HRESULT hr = read_exact(stream, info.data(), static_cast<DWORD>(info.size())); FAILED(hr))
    return E_FAIL;
  std::uint32_t infoSize = 0;
  // A gap of under 4 bytes leaves infoSize at 0, which the next test turns away.
  if (info.size() >= 4) std::memcpy(&infoSize, info.data(), 4);
  if (infoSize != sizeof(BITMAPINFOHEADER))
    return between == 16 || between == 64 ? E_NOTIMPL : S_FALSE;
  if (info.size() < sizeof(BITMAPINFOHEADER)) return S_FALSE;
  BITMAPINFOHEADER candidate;
  std::memcpy(&candidate, info.data(), sizeof candidate);
  if (ValidateBmpInfoHeader(&candidate) != 0) return S_FALSE;
  // Both headers are stored only after the last check, so a refused file leaves the earlier file
  // header in place too.
  fileHeader_ = file;
  std::memcpy(header_, info.data(), info.size());
  return S_OK;
}

std::uint32_t BmpCodec::palette_bytes() const {
  const int bits = GetBitCount();
  // 4 bytes for each of 2^bits colours: 8, 64 and 1024 bytes for 1, 4 and 8 bits. Depths of 9 to
  // 15 would give more than the buffer holds, which is why the callers cap the result at 1024.
  return bits <= 15 ? 4u << bits : 0;
}

std::int32_t BmpCodec::GetHeight() const {
  return header_ != nullptr ? std::abs(header_->biHeight) : 0;
}

std::uint32_t BmpCodec::GetColourCount() const { return colour_entries(GetBitCount()); }

HRESULT BmpCodec::WriteHeader(IPixvertStream* stream) {
  if (header_ == nullptr) return E_FAIL;
  if (stream == nullptr) return E_INVALIDARG;
  const std::uint32_t paletteBytes = std::min<std::uint32_t>(palette_bytes(), 1024);
  const std::uint64_t rows =
      static_cast<std::uint64_t>(bmp_file_row_bytes(header_->biWidth, header_->biBitCount)) *
      static_cast<std::uint64_t>(GetHeight());
  // 54 is 14 bytes of file header plus 40 of info header. A 10 x 10 picture of 8 bits has rows of
  // 12 bytes, giving 1024 + 120 + 54 = 1198, with the pixels at offset 1078. The sum is kept in 64
  // bits so that one too big for the size field is refused, not wrapped.
  const std::uint64_t fileSize = paletteBytes + rows + 54;
  if (fileSize > 0xFFFFFFFFu) return E_FAIL;
  fileHeader_ = BmpFileHeader{kBmpType, static_cast<std::uint32_t>(fileSize), 0, 0, paletteBytes + 54};
  stream->SetByteOrder(kLittleEndian);
  if (HRESULT hr = stream->Seek(0, kSeekFromStart); FAILED(hr)) return hr;
  if (HRESULT hr = write_exact(stream, &fileHeader_, sizeof fileHeader_); FAILED(hr)) return hr;
  header_->biSizeImage = 0;
  // The colour table follows the header directly in the buffer, so one write covers both and
  // leaves the stream at offBits, ready for the rows.
  return write_exact(stream, header_, sizeof(BITMAPINFOHEADER) + paletteBytes);
}

std::unique_ptr<PaletteInfo> BmpCodec::GetPalette() const {
  if (header_ == nullptr || GetBitCount() >= 16) return nullptr;
  return PaletteInfo::FromHeader(header_);
}

HRESULT BmpCodec::SetPalette(const PaletteInfo& palette) {
  if (header_ == nullptr) return E_FAIL;
  const int bits = GetBitCount();
  if (bits >= 16) return S_FALSE;
  const std::uint32_t entries = 1u << bits;
  // The copy below relies on these tests: the source must hold entries of 4 bytes, exactly as many
  // as the depth has colours, and at most 256 of them fit behind the header.
  if (palette.GetBits() != 8 || palette.GetStride() != 4 || palette.GetCount() != entries ||
      palette.GetKind() != 1 || entries > 256 || palette.Entries().size() < entries * 4)
    return E_FAIL;
  std::memcpy(header_ + 1, palette.Entries().data(), entries * 4);
  return S_OK;
}

HRESULT BmpCodec::WritePalette(IPixvertStream* stream) {
  if (header_ == nullptr) return E_FAIL;
  if (GetBitCount() >= 16) return S_FALSE;
  if (stream == nullptr) return E_INVALIDARG;
  if (HRESULT hr = stream->Seek(54, kSeekFromStart); FAILED(hr)) return hr;
  return write_exact(stream, header_ + 1, std::min<std::uint32_t>(palette_bytes(), 1024));
}

std::unique_ptr<BmpRowWriter> BmpCodec::CreateWriter(bool dibRows, float inputBytesPerPixel) const {
  if (header_ == nullptr) return nullptr;
  auto writer = std::make_unique<BmpRowWriter>();
  // The height goes in without its sign, so the node is not told whether the header describes a
  // top-down picture.
  if (FAILED(writer->Configure(header_->biCompression, static_cast<std::uint32_t>(GetHeight()),
                               header_->biWidth, header_->biSizeImage, header_->biBitCount,
                               dibRows, inputBytesPerPixel)))
    return nullptr;
  return writer;
}

std::unique_ptr<BmpRowReader> BmpCodec::CreateReader(bool dibRows) const {
  if (header_ == nullptr) return nullptr;
  auto reader = std::make_unique<BmpRowReader>();
  if (FAILED(reader->Configure(header_->biCompression, static_cast<std::uint32_t>(GetHeight()),
                               header_->biWidth, header_->biSizeImage, header_->biBitCount,
                               dibRows)))
    return nullptr;
  return reader;
}

std::unique_ptr<PaletteExpander> BmpCodec::CreateExpander(
    std::uint32_t rows, std::unique_ptr<PictureConverter> input) const {
  // The palette and the input node both pass to the expander. `input` is taken by value, so the
  // caller has given it up even when null comes back.
  std::unique_ptr<PaletteInfo> palette = GetPalette();
  if (palette == nullptr) return nullptr;
  auto expander = std::make_unique<PaletteExpander>();
  if (FAILED(expander->Configure(std::move(palette), std::move(input), GetWidth(), true, rows)))
    return nullptr;
  return expander;
}

HRESULT BmpCodec::Describe(VideoFormatInfo* info, BOOL dibRows) {
  if (info == nullptr) return E_INVALIDARG;
  if (header_ == nullptr) return E_FAIL;
  const int bits = header_->biBitCount;
  // An unsupported depth leaves `info` untouched, because the fields common to all depths are set
  // after the switch.
  switch (bits) {
    case 1: info->bytesPerPixel = 0.125f; info->colours = 2; info->components = 1; break;
    case 4: info->bytesPerPixel = 0.5f; info->colours = 16; info->components = 1; break;
    case 8: info->bytesPerPixel = 1.0f; info->colours = 256; info->components = 1; break;
    case 16: info->bytesPerPixel = 2.0f; info->colours = 65536; info->components = 2; break;
    case 24: info->bytesPerPixel = 3.0f; info->colours = 16777216; info->components = 3; break;
    // More colours than a 32-bit count holds; reported as many as true colour.
    case 32: info->bytesPerPixel = 4.0f; info->colours = 16777216; info->components = 4; break;
    default: return E_FAIL;
  }
  info->bits = static_cast<std::uint8_t>(bits);
  info->grey = 0;
  info->key = 0;
  info->width = header_->biWidth;
  info->kind = dibRows ? 1 : 0;
  info->height = static_cast<std::int16_t>(header_->biHeight);
  info->modelClass = 1;
  info->compute_rows();
  return S_OK;
}

}  // namespace pixvert
