/*
 * Turns item id lists from raw bytes into ShellItem values and back. Reading walks the 16-bit
 * counts from id to id until a zero count and checks each id's data by its kind; one bad id makes
 * the whole list unreadable. Writing builds the complete list in a vector first, then copies it
 * into task memory that the caller has to free. The measuring walk follows the counts alone, so it
 * can give a size for a list whose items would not parse.
 */
#include "shell/namespace/item_ids.h"

#include <cstring>
#include <span>

namespace norv::shell {
namespace {

constexpr std::size_t kCountSize = 2;
// Kind, attributes, size and time before an entry's name.
constexpr std::size_t kEntryFixed = 1 + 4 + 8 + 8;

std::uint64_t read_le(const BYTE* bytes, std::size_t count) {
  std::uint64_t value = 0;
  // The cast widens each byte before the shift; bytes 34 12 give 0x1234 on a host of either byte
  // order.
  for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t(bytes[i]) << (8 * i);
  return value;
}

void write_le(std::vector<BYTE>& out, std::uint64_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out.push_back(BYTE(value >> (8 * i)));
}

std::optional<ShellItem> read_item(std::span<const BYTE> data) {
  if (data.empty()) return std::nullopt;
  ShellItem item;
  switch (data[0]) {
    case BYTE(ItemKind::drives):
      item.kind = ItemKind::drives;
      return data.size() == 1 ? std::optional(item) : std::nullopt;
    case BYTE(ItemKind::drive): {
      if (data.size() != 2) return std::nullopt;
      char letter = char(data[1]);
      if (letter < 'A' || letter > 'Z') return std::nullopt;
      item.kind = ItemKind::drive;
      item.drive = letter;
      return item;
    }
    case BYTE(ItemKind::entry): {
      // At least one name byte and the zero after it, and no other zero inside the name.
      if (data.size() < kEntryFixed + 2 || data.back() != 0) return std::nullopt;
      item.kind = ItemKind::entry;
      // The fields start at 1, 5 and 13 and the name at 21, unaligned, so they are put together
      // byte by byte.
      item.attributes = DWORD(read_le(&data[1], 4));
      item.size = read_le(&data[5], 8);
      item.write_time = read_le(&data[13], 8);
      item.name.assign(reinterpret_cast<const char*>(&data[kEntryFixed]), data.size() - kEntryFixed - 1);
      // A separator would let one id stand for several path levels once the name is joined to a
      // folder.
      if (item.name.find('\0') != std::string::npos || item.name.find_first_of("\\/") != std::string::npos)
        return std::nullopt;
      return item;
    }
    default: return std::nullopt;
  }
}

std::vector<BYTE> item_bytes(const ShellItem& item) {
  std::vector<BYTE> out;
  out.push_back(BYTE(item.kind));
  if (item.kind == ItemKind::drive) out.push_back(BYTE(item.drive));
  if (item.kind == ItemKind::entry) {
    write_le(out, item.attributes, 4);
    write_le(out, item.size, 8);
    write_le(out, item.write_time, 8);
    out.insert(out.end(), item.name.begin(), item.name.end());
    out.push_back(0);
  }
  return out;
}

}  // namespace

std::optional<std::vector<ShellItem>> read_item_list(LPCITEMIDLIST list, std::size_t limit) {
  if (list == nullptr) return std::nullopt;
  const auto* bytes = reinterpret_cast<const BYTE*>(list);
  std::vector<ShellItem> items;
  std::size_t at = 0;
  for (;;) {
    if (at + kCountSize > limit) return std::nullopt;
    std::size_t count = std::size_t(read_le(bytes + at, kCountSize));
    if (count == 0) return items;
    // Counts include their own two bytes: 1 would wrap the subtraction below and 2 would hold no
    // kind. The check above keeps `at` under `limit`, so `limit - at` cannot wrap.
    if (count <= kCountSize || count > limit - at) return std::nullopt;
    auto item = read_item(std::span<const BYTE>(bytes + at + kCountSize, count - kCountSize));
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
    at += count;
  }
}

std::size_t item_list_size(LPCITEMIDLIST list, std::size_t limit) {
  if (list == nullptr) return 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(list);
  std::size_t at = 0;
  for (;;) {
    if (at + kCountSize > limit) return 0;
    std::size_t count = std::size_t(read_le(bytes + at, kCountSize));
    if (count == 0) return at + kCountSize;
    if (count <= kCountSize || count > limit - at) return 0;
    at += count;
  }
}

LPITEMIDLIST make_item_list(const std::vector<ShellItem>& items) {
  std::vector<BYTE> out;
  for (const ShellItem& item : items) {
    std::vector<BYTE> data = item_bytes(item);
    // The count must fit 16 bits: 21 fixed bytes, the zero and the count leave 65511 for a name.
    if (data.size() + kCountSize > 0xFFFF) return nullptr;
    write_le(out, data.size() + kCountSize, kCountSize);
    out.insert(out.end(), data.begin(), data.end());
  }
  write_le(out, 0, kCountSize);
  void* memory = CoTaskMemAlloc(out.size());
  if (memory == nullptr) return nullptr;
  std::memcpy(memory, out.data(), out.size());
  return static_cast<LPITEMIDLIST>(memory);
}

}  // namespace norv::shell
