/*
 * Keeps palette entries in one byte vector and finds each by its index, stride and channel width.
 * Init fixes the layout and clears the room; until it succeeds, GetEntry and SetEntry refuse every
 * index. Set adds a copy of the caller's data, and FromHeader uses it for a bitmap's colour table.
 * Stride and bytes per entry count channels, so sizes are multiplied by channel_bytes().
 */
#include "pixvert/core/reduction/palette_info.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pixvert {

HRESULT PaletteInfo::Init(std::int32_t kind, std::uint16_t bytesPerEntry, std::uint16_t count,
                          std::uint16_t bits, std::uint16_t stride) {
  if (count == 0 || bytesPerEntry == 0 || stride < bytesPerEntry || bits == 0 || bits > 16)
    return E_INVALIDARG;
  kind_ = kind;
  bytesPerEntry_ = bytesPerEntry;
  count_ = count;
  bits_ = bits;
  stride_ = stride;
  // Must precede the allocation, since channel_bytes() reads it: 256 entries of stride 4 take 1024
  // bytes at 8 bits and 2048 at 10.
  eightBit_ = bits < 9 ? 1 : 0;
  try {
    entries_.assign(std::size_t{count} * stride * channel_bytes(), 0);
  } catch (const std::bad_alloc&) {
    entries_.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT PaletteInfo::Set(std::int32_t kind, std::uint16_t bytesPerEntry, std::uint16_t count,
                         std::uint16_t bits, std::uint16_t stride,
                         std::span<const std::uint8_t> source) {
  const HRESULT hr = Init(kind, bytesPerEntry, count, bits, stride);
  if (FAILED(hr)) return hr;
  // A short source leaves the remaining entries zero; a long one is cut off.
  std::copy_n(source.begin(), std::min(source.size(), entries_.size()), entries_.begin());
  return S_OK;
}

float PaletteInfo::GetBytesPerIndex() const {
  if (count_ == 16) return 0.5f;
  return count_ > 256 ? 2.0f : 1.0f;
}

HRESULT PaletteInfo::GetEntry(std::uint32_t index, void* destination) const {
  if (destination == nullptr || index >= count_ || entries_.empty()) return E_INVALIDARG;
  const std::size_t unit = channel_bytes();
  // With stride 4 and 3 channels of 8 bits, entry 5 is bytes 20 to 22.
  std::memcpy(destination, entries_.data() + std::size_t{index} * stride_ * unit,
              std::size_t{bytesPerEntry_} * unit);
  return S_OK;
}

HRESULT PaletteInfo::SetEntry(std::uint32_t index, const void* source) {
  if (source == nullptr || index >= count_ || entries_.empty()) return E_INVALIDARG;
  const std::size_t unit = channel_bytes();
  std::uint8_t* entry = entries_.data() + std::size_t{index} * stride_ * unit;
  std::memcpy(entry, source, std::size_t{bytesPerEntry_} * unit);
  std::fill(entry + std::size_t{bytesPerEntry_} * unit, entry + std::size_t{stride_} * unit, 0);
  return S_OK;
}

std::unique_ptr<PaletteInfo> PaletteInfo::FromHeader(const BITMAPINFOHEADER* header) {
  if (header == nullptr || header->biBitCount < 1 || header->biBitCount > 8) return nullptr;
  // The range check above keeps this between 2 and 256, which fits 16 bits.
  const auto count = static_cast<std::uint16_t>(1u << header->biBitCount);
  auto palette = std::unique_ptr<PaletteInfo>(new (std::nothrow) PaletteInfo);
  if (palette == nullptr) return nullptr;
  const auto* table = reinterpret_cast<const std::uint8_t*>(header) + sizeof(BITMAPINFOHEADER);
  if (FAILED(palette->Set(1, 3, count, 8, 4, {table, std::size_t{count} * 4}))) return nullptr;
  return palette;
}

}  // namespace pixvert
