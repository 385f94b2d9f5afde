#pragma once
// The byte layout of an effect image: a 16-byte format identifier, 6 bytes the player does not
// read, then tagged items. The top three bits of a tag say how long its item is, which is how
// items the player does not know are skipped.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "win/guid.h"

namespace vireo::fx {

inline constexpr GUID kFormatId{0x07DFC903, 0x12ED, 0x11D0, {0xBE, 0xC4, 0x00, 0x40, 0x33, 0x22, 0x6F, 0x1D}};
inline constexpr std::size_t kHeaderStart = 22;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr std::size_t kSourceTableSize = 15;
inline constexpr std::size_t kColourTableSize = 256;
inline constexpr int kMaxSlots = 4;
inline constexpr int kMaxAux = 100;

// Header items the player uses.
enum Tag : std::uint16_t {
  kTagEnd = 0x0000,
  kTagHeaderEnd = 0xA00F,
  kTagCreator = 0x8002,
  kTagType = 0x8003,
  kTagVersion = 0x0004,
  kTagWidth = 0x0005,
  kTagHeight = 0x0006,
  kTagFrameCount = 0x0007,
  kTagRunWord0C = 0x000C,
  kTagDirection = 0x000D,
  kTagRunWord0E = 0x000E,
  kTagSourceTableFlag = 0x0024,
  kTagSpare21 = 0x0021,
  kTagSourceEntry = 0x4009,
  kTagColourEntry = 0x400A,
  kTagFrameTable = 0xA008,
  // Frame records.
  kTagBlitList = 0xA015,
  kTagBlitIgnored = 0x8016,
  kTagHardwareCount = 0x8017,
  kTagBlitEntries = 0xA018,
  kTagSpanJobs = 0xA019,
  kTagOldAlpha = 0xA01B,
};

// Blit entry forms (header AND 0xFF00) and span job forms (header AND 0xFF).
inline constexpr std::uint16_t kBlitColourRect = 0x0100;
inline constexpr std::uint16_t kBlitSourceMoved = 0x0200;
inline constexpr std::uint16_t kBlitSourceInPlace = 0x0300;
inline constexpr std::uint16_t kSpanColour = 1;
inline constexpr std::uint16_t kSpanSourceMoved = 2;
inline constexpr std::uint16_t kSpanSourceInPlace = 3;

inline std::uint16_t LoadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Where an item's value starts and how long the whole item is by the size rule, or nothing
// when the item does not fit in `bytes` (which starts at the item's tag).
struct ItemExtent {
  std::size_t total;        // to the next item
  std::size_t valueOffset;  // from the tag to the first value byte
  std::uint64_t length;     // value bytes of the variable classes (fixed classes: their size)
};
inline std::optional<ItemExtent> MeasureItem(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const std::uint16_t tag = LoadU16(bytes.data());
  auto need = [&](std::size_t n) { return bytes.size() >= n; };
  ItemExtent e{};
  switch (tag & 0xE000) {
    case 0x0000: e = {4, 2, 2}; break;
    case 0x2000:
      if (!need(4)) return std::nullopt;
      e.length = LoadU16(&bytes[2]);
      e = {std::size_t((4 + e.length) & ~std::uint64_t{1}), 4, e.length};
      break;
    case 0x4000: e = {10, 2, 8}; break;
    case 0x6000:
      if (!need(8)) return std::nullopt;
      e.length = LoadU16(&bytes[6]);
      e = {std::size_t((8 + e.length) & ~std::uint64_t{1}), 8, e.length};
      break;
    case 0x8000: e = {6, 2, 4}; break;
    case 0xA000:
      if (!need(6)) return std::nullopt;
      e.length = LoadU32(&bytes[2]);
      e = {std::size_t((6 + e.length) & ~std::uint64_t{1}), 6, e.length};
      break;
    case 0xC000: e = {18, 2, 16}; break;
    default:
      if (!need(12)) return std::nullopt;
      e.length = LoadU32(&bytes[8]);
      e = {std::size_t((12 + e.length) & ~std::uint64_t{1}), 12, e.length};
      break;
  }
  if (e.valueOffset + e.length > bytes.size() || e.total > bytes.size()) return std::nullopt;
  return e;
}

}  // namespace vireo::fx
