// The compact picture's "CBM1" stream: tag, header length, a 16-byte header (data size, width,
// height, pixel-format code) and the compressed data. Streams are untrusted: the data is read
// in pieces so a size the stream does not back fails without a matching allocation.
#include <algorithm>
#include <array>
#include <cstring>

#include "ctlkit/bitmap.h"
#include "pictures/rle_codecs.h"
#include "streams/stream_io.h"

namespace ctlkit {
namespace {

struct StreamHeader {
  std::uint32_t data_size;
  std::int32_t width;
  std::int32_t height;
  std::uint32_t pixel_format;
};
static_assert(sizeof(StreamHeader) == 16);


}  // namespace

HRESULT NorvBitmap::Load(IStream* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  std::array<BYTE, 4> word{};
  HRESULT hr = ReadAll(stream, word.data(), 4);
  if (FAILED(hr)) return hr;
  // Older tags (smaller numbers) are read the same way; later versions are refused.
  if (std::int32_t(FromLittleEndian32(word.data())) > kBitmapStreamTag) return E_FAIL;
  hr = ReadAll(stream, word.data(), 4);
  if (FAILED(hr)) return hr;
  const ULONG header_length = std::min<std::uint32_t>(FromLittleEndian32(word.data()), 16);
  std::array<BYTE, 16> header_bytes{};
  if (header_length > 0) {
    hr = ReadAll(stream, header_bytes.data(), header_length);
    if (FAILED(hr)) return hr;
  }
  const StreamHeader header{FromLittleEndian32(&header_bytes[0]), std::int32_t(FromLittleEndian32(&header_bytes[4])),
                            std::int32_t(FromLittleEndian32(&header_bytes[8])), FromLittleEndian32(&header_bytes[12])};
  if (header.data_size > kMaxBitmapData || header.width < 0 || header.height < 0 ||
      header.width > kMaxRlePictureSide || header.height > kMaxRlePictureSide) {
    return E_FAIL;
  }
  std::vector<BYTE> data;
  while (data.size() < header.data_size) {
    const std::size_t piece = std::min<std::size_t>(header.data_size - data.size(), 1u << 16);
    data.resize(data.size() + piece);
    hr = ReadAll(stream, data.data() + data.size() - piece, ULONG(piece));
    if (FAILED(hr)) return hr;
  }
  data_ = std::move(data);
  width_ = header.width;
  height_ = header.height;
  pixel_format_ = header.pixel_format;
  return S_OK;
}

HRESULT NorvBitmap::Save(IStream* stream, BOOL clearDirty) {
  if (stream == nullptr) return E_INVALIDARG;
  if (!has_data()) return E_FAIL;
  std::array<BYTE, 24> head{};
  const std::array<std::uint32_t, 6> fields = {std::uint32_t(kBitmapStreamTag), 16, std::uint32_t(data_.size()),
                                               std::uint32_t(width_), std::uint32_t(height_), pixel_format_};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto bytes = LittleEndian32(fields[i]);
    std::memcpy(&head[i * 4], bytes.data(), 4);
  }
  HRESULT hr = WriteExact(stream, head.data(), 4);
  if (SUCCEEDED(hr)) hr = WriteExact(stream, head.data() + 4, 4);
  if (SUCCEEDED(hr)) hr = WriteExact(stream, head.data() + 8, 16);
  if (SUCCEEDED(hr)) hr = WriteExact(stream, data_.data(), ULONG(data_.size()));
  if (FAILED(hr)) return hr;
  if (clearDirty) dirty_ = false;
  return S_OK;
}

HRESULT NorvBitmap::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  if (!has_data()) return E_FAIL;
  size->QuadPart = data_.size();
  return S_OK;
}

}  // namespace ctlkit
