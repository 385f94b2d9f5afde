// Resource pictures: the header checked against the bytes the resource holds before a pixel is
// copied.
#include "pictures/resource_picture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ctlkit/bitmap.h"
#include "ctlkit/classes.h"
#include "streams/stream_io.h"

namespace ctlkit {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// A picture the library carries is small; anything larger is a damaged resource.
constexpr std::int64_t kLargestSide = 4096;

std::uint16_t FromLittleEndian16(const BYTE* bytes) { return std::uint16_t(bytes[0] | bytes[1] << 8); }

}  // namespace

ComRef<IPixvertImage> LoadResourcePicture(HMODULE module, WORD id, const char* type, HRESULT* result) {
  HRESULT ignored = S_OK;
  HRESULT& outcome = result != nullptr ? *result : ignored;
  outcome = E_FAIL;
  ComRef<IPixvertImage> picture;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (found == nullptr) return picture;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  std::size_t size = SizeofResource(module, found);
  if (bytes == nullptr) return picture;
  if (size >= kFileHeaderSize && bytes[0] == 'B' && bytes[1] == 'M') {
    bytes += kFileHeaderSize;
    size -= kFileHeaderSize;
  }
  if (size < kInfoHeaderSize) return picture;
  const std::uint32_t header_size = FromLittleEndian32(bytes);
  const auto width = std::int64_t(std::int32_t(FromLittleEndian32(bytes + 4)));
  const auto height = std::int64_t(std::int32_t(FromLittleEndian32(bytes + 8)));
  const std::uint16_t planes = FromLittleEndian16(bytes + 12), bits = FromLittleEndian16(bytes + 14);
  const std::uint32_t compression = FromLittleEndian32(bytes + 16);
  if (header_size < kInfoHeaderSize || header_size > size || std::uint32_t(planes) * bits != 32 || compression != 0)
    return picture;
  if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) return picture;
  const std::size_t pixel_bytes = std::size_t(width) * std::size_t(height) * 4;
  if (size - header_size < pixel_bytes) return picture;
  if (FAILED(CreateObjectByClass(CLSID_PixImage, IID_IPixvertImage, picture.put_void())) || !picture ||
      FAILED(picture->Create(LONG(width), LONG(height), kBitmapAlpha32))) {
    picture.reset();
    return picture;
  }
  SNorvBitMap* map = nullptr;
  if (FAILED(picture->GetSNorvBitMap(&map)) || map == nullptr || map->bits == nullptr || map->header == nullptr ||
      map->header->biWidth != width || std::abs(map->header->biHeight) != height) {
    picture.reset();
    return picture;
  }
  // Both are bottom row first unless the picture object keeps its rows the other way round.
  const std::size_t stride = std::size_t(width) * 4;
  for (std::int64_t row = 0; row < height; ++row) {
    const std::int64_t target_row = map->header->biHeight > 0 ? row : height - 1 - row;
    std::memcpy(static_cast<BYTE*>(map->bits) + std::size_t(target_row) * stride,
                bytes + header_size + std::size_t(row) * stride, stride);
  }
  outcome = S_OK;
  return picture;
}

}  // namespace ctlkit
