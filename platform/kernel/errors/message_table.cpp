/*
 * Finds the text of a message id in the raw bytes of a message table. find_message_text picks the
 * block whose id range holds the id, steps over the entries before it and leaves the decoding to
 * entry_text. Offsets and lengths come from the table itself, so reads of its structures go
 * through read_at, and damaged bytes end in nullopt.
 */
#include "kernel/errors/message_table.h"

#include <cstring>

#include "norv/utf16.h"

namespace norv::platform {
namespace {

struct Block {
  std::uint32_t low_id;
  std::uint32_t high_id;
  std::uint32_t entries_offset;  // from the start of the table
};
static_assert(sizeof(Block) == 12);

struct EntryHeader {
  std::uint16_t length;  // the whole entry, header and padding included
  std::uint16_t flags;   // 1: UTF-16 text
};
static_assert(sizeof(EntryHeader) == 4);

constexpr std::uint16_t kUnicodeEntry = 1;

// Comparing `at` with the size first keeps the subtraction from wrapping. The copy is by memcpy
// because an offset need not be aligned for T.
template <typename T>
bool read_at(std::span<const std::uint8_t> bytes, std::size_t at, T* out) {
  if (at > bytes.size() || bytes.size() - at < sizeof(T)) return false;
  std::memcpy(out, bytes.data() + at, sizeof(T));
  return true;
}

std::optional<std::string> entry_text(std::span<const std::uint8_t> table, std::size_t at) {
  EntryHeader header{};
  if (!read_at(table, at, &header) || header.length < sizeof header || header.length > table.size() - at)
    return std::nullopt;
  auto text = table.subspan(at + sizeof header, header.length - sizeof header);
  if (header.flags == kUnicodeEntry) {
    // Counts whole two-byte units up to a zero unit; an odd last byte is left out.
    std::size_t units = 0;
    while (units * 2 + 1 < text.size() && (text[units * 2] != 0 || text[units * 2 + 1] != 0)) ++units;
    return utf8_from_utf16le(text.data(), units);
  }
  std::size_t length = 0;
  while (length < text.size() && text[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(text.data()), length);
}

}  // namespace

std::optional<std::string> find_message_text(std::span<const std::uint8_t> table, DWORD message_id) {
  std::uint32_t block_count = 0;
  // A successful read proves at least 4 bytes, so the subtraction cannot wrap. A 40-byte table has
  // room for (40 - 4) / 12 = 3 blocks.
  if (!read_at(table, 0, &block_count) || block_count > (table.size() - 4) / sizeof(Block)) return std::nullopt;
  for (std::uint32_t i = 0; i < block_count; ++i) {
    Block block{};
    read_at(table, 4 + std::size_t(i) * sizeof(Block), &block);
    if (message_id < block.low_id || message_id > block.high_id) continue;
    // The entries of a block follow one another; each says how long it is.
    std::size_t at = block.entries_offset;
    // Entries vary in length, so the one wanted is reached by walking: id 12 in a block from 10
    // skips two entries.
    for (std::uint32_t id = block.low_id; id < message_id; ++id) {
      EntryHeader header{};
      if (!read_at(table, at, &header) || header.length < sizeof header) return std::nullopt;
      at += header.length;
    }
    return entry_text(table, at);
  }
  return std::nullopt;
}

}  // namespace norv::platform
