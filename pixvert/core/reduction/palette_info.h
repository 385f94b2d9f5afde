// A palette descriptor: how many entries, how they are laid out, and the entries themselves.
// The conversion engine, the BMP codec and the colour quantiser share it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "win/bitmap.h"
#include "win/errors.h"

namespace pixvert {

class PaletteInfo {
 public:
  // Three colour bytes in each of 256 entries of 3 channels, 8 bits, kind 1; no entries yet.
  PaletteInfo() = default;

  // Sets the fields and makes room for count x stride channels (bytes, or 16-bit words above
  // 8 bits per channel), cleared. E_INVALIDARG for a zero count, bytes per entry or stride, a
  // stride shorter than the bytes per entry, or more than 16 bits per channel.
  HRESULT Init(std::int32_t kind, std::uint16_t bytesPerEntry, std::uint16_t count,
               std::uint16_t bits, std::uint16_t stride);
  // Init, then copies `source` (at most the room made) over the entries.
  HRESULT Set(std::int32_t kind, std::uint16_t bytesPerEntry, std::uint16_t count,
              std::uint16_t bits, std::uint16_t stride, std::span<const std::uint8_t> source);
  void Free() { entries_.clear(); }

  std::uint16_t GetBits() const { return bits_; }
  std::uint16_t GetStride() const { return stride_; }
  std::uint16_t GetEntryBytes() const { return bytesPerEntry_; }
  std::uint16_t GetCount() const { return count_; }
  std::int32_t GetKind() const { return kind_; }
  bool HoldsBytes() const { return eightBit_ != 0; }
  // 0.5 for 16 entries, 2 above 256, else 1.
  float GetBytesPerIndex() const;

  // Copies the colour channels of entry `index` (bytes, or words above 8 bits) to
  // `destination`; E_INVALIDARG for an index past the entries.
  HRESULT GetEntry(std::uint32_t index, void* destination) const;
  // Writes the colour channels of entry `index` and clears the rest of its stride.
  HRESULT SetEntry(std::uint32_t index, const void* source);
  // The entries, stride apart (empty before Init).
  std::span<const std::uint8_t> Entries() const { return entries_; }

  // A palette of 2^bits entries (4-byte stride, blue, green, red order) copied from the
  // colour table behind a 40-byte bitmap header of 1 to 8 bits per pixel; null otherwise.
  // The header must be followed by its full colour table.
  static std::unique_ptr<PaletteInfo> FromHeader(const BITMAPINFOHEADER* header);

 private:
  std::size_t channel_bytes() const { return eightBit_ != 0 ? 1 : 2; }

  std::uint16_t bytesPerEntry_ = 3;
  std::uint16_t count_ = 256;
  std::uint16_t bits_ = 8;
  std::uint16_t stride_ = 3;
  std::int32_t kind_ = 1;
  std::int32_t eightBit_ = 1;
  std::vector<std::uint8_t> entries_;
};

}  // namespace pixvert
