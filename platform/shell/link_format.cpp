/*
 * Reads and writes shell links as byte buffers, with no file access here. Parsing walks forward
 * from the fixed header, moving one offset past each optional part whose flag is set, and gives up
 * when a checked read fails. Writing lays the same parts down in the same order, so the flags, the
 * string tables and the link information offsets on both sides have to agree. All numbers are
 * little-endian, and texts are UTF-8 on the caller's side.
 */
#include "shell/link_format.h"

#include <algorithm>
#include <array>

#include "norv/utf16.h"

namespace norv::platform {
namespace {

constexpr std::size_t kHeaderSize = 0x4C;
constexpr std::array<std::uint8_t, 16> kLinkClassBytes = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// Header field offsets.
constexpr std::size_t kFlagsAt = 20, kAttributesAt = 24, kCreationAt = 28, kAccessAt = 36, kWriteAt = 44,
                      kSizeAt = 52, kIconIndexAt = 56, kShowAt = 60, kHotKeyAt = 64;

// The first seven bits each announce an optional part, and the parts follow the header in the
// order of the bits. kIsUnicode announces nothing; it says how the counted strings are stored.
enum LinkFlag : std::uint32_t {
  kHasIdList = 0x01,
  kHasLinkInfo = 0x02,
  kHasName = 0x04,
  kHasRelativePath = 0x08,
  kHasWorkingDir = 0x10,
  kHasArguments = 0x20,
  kHasIconLocation = 0x40,
  kIsUnicode = 0x80,
};
constexpr std::uint32_t kVolumeAndLocalPath = 0x1, kNetworkPath = 0x2;
// The longer header has room for two more offsets, at 28 and 32, for the Unicode path and suffix.
// They may be read only when the header size says they exist.
constexpr std::uint32_t kShortInfoHeader = 0x1C, kUnicodeInfoHeader = 0x24;

// Bounds-checked little-endian reads over a span; a read past the end marks the reader failed
// and answers 0.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  // Compares by subtraction, because at + count could wrap around and seem to fit.
  bool has(std::size_t at, std::size_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
  // Goes from the highest byte down, so the bytes 4C 01 give 0x014C. A failure is never reset, so
  // a caller can make several reads and test ok() once after them.
  std::uint64_t number(std::size_t at, std::size_t width) {
    if (!has(at, width)) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes_[at + i];
    return value;
  }
  std::uint16_t u16(std::size_t at) { return std::uint16_t(number(at, 2)); }
  std::uint32_t u32(std::size_t at) { return std::uint32_t(number(at, 4)); }
  std::span<const std::uint8_t> slice(std::size_t at, std::size_t count) {
    if (!has(at, count)) {
      ok_ = false;
      return {};
    }
    return bytes_.subspan(at, count);
  }
  // A zero-ended string of bytes (or of UTF-16 units) at `at`, which must end inside the span.
  std::string ansi_z(std::size_t at);
  std::string unicode_z(std::size_t at);

 private:
  std::span<const std::uint8_t> bytes_;
  bool ok_ = true;
};

bool valid_utf8(std::span<const std::uint8_t> text) {
  for (std::size_t i = 0; i < text.size();) {
    std::uint8_t c = text[i];
    // The lead byte tells how many bytes must follow; 9 marks one that cannot lead. "é" as C3 A9
    // needs one more and has it, while a lone Latin-1 E9 asks for two that are not there and
    // fails.
    std::size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    if (extra == 9 || (extra == 1 && c < 0xC2) || extra > text.size() - i - 1) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((text[i + k] & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// Text in the system's code page: kept when it is UTF-8 already, else read as Latin-1.
std::string ansi_text(std::span<const std::uint8_t> text) {
  if (valid_utf8(text)) return std::string(text.begin(), text.end());
  std::string out;
  // Latin-1 values equal their code points, so each byte can be appended as a character.
  for (std::uint8_t c : text) append_utf8(out, c);
  return out;
}

std::string Reader::ansi_z(std::size_t at) {
  if (at > bytes_.size()) {
    ok_ = false;
    return {};
  }
  auto rest = bytes_.subspan(at);
  auto end = std::find(rest.begin(), rest.end(), std::uint8_t(0));
  if (end == rest.end()) {
    ok_ = false;
    return {};
  }
  return ansi_text(rest.first(std::size_t(end - rest.begin())));
}

std::string Reader::unicode_z(std::size_t at) {
  std::size_t count = 0;
  for (;; ++count) {
    // Tested before the read because u16 answers 0 past the end, which would look like the
    // terminator.
    if (!has(at + 2 * count, 2)) {
      ok_ = false;
      return {};
    }
    if (u16(at + 2 * count) == 0) break;
  }
  return utf8_from_utf16le(bytes_.data() + at, count);
}

// The target's path from the link information block.
std::string link_info_path(Reader& info) {
  // Offsets here count from the start of the block, which is where this reader's span begins.
  std::uint32_t header = info.u32(4);
  std::uint32_t flags = info.u32(8);
  bool unicode = header >= kUnicodeInfoHeader;
  std::string suffix;
  // Offset 0 means absent, so a Unicode header without a Unicode suffix still falls back to the
  // code-page one.
  if (std::uint32_t at = unicode ? info.u32(32) : 0; at != 0) suffix = info.unicode_z(at);
  else if (std::uint32_t ansi_at = info.u32(24); ansi_at != 0) suffix = info.ansi_z(ansi_at);
  if (flags & kVolumeAndLocalPath) {
    std::uint32_t at = unicode ? info.u32(28) : 0;
    std::string base = at != 0 ? info.unicode_z(at) : info.ansi_z(info.u32(16));
    // The two halves are joined as they stand: "C:\Docs\" and "a.txt" need no separator, unlike
    // the network share below.
    return base + suffix;
  }
  if (flags & kNetworkPath) {
    std::uint32_t network = info.u32(20);
    // The name's offset is stored 8 bytes into the network structure and counts from that
    // structure's start, not the block's.
    std::string share = info.ansi_z(std::size_t(network) + info.u32(std::size_t(network) + 8));
    return suffix.empty() ? share : share + "\\" + suffix;
  }
  return {};
}

// Overwrites bytes that must already exist; append makes room first.
void put(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out[at + i] = std::uint8_t(value >> (8 * i));
}

void append(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t width) {
  out.resize(out.size() + width);
  put(out, out.size() - width, value, width);
}

void append_utf16(std::vector<std::uint8_t>& out, const std::u16string& text) {
  for (char16_t unit : text) append(out, unit, 2);
}

bool plain_ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Each offset is the block's size just before its part is added. For "C:\a.txt" the header takes
// 28 bytes and the volume 17, so the path is at 45, the empty suffix at 54, and the block is 55
// bytes long.
std::vector<std::uint8_t> link_info_block(const std::string& path) {
  bool unicode = !plain_ascii(path);
  std::uint32_t header = unicode ? kUnicodeInfoHeader : kShortInfoHeader;
  std::vector<std::uint8_t> volume;  // a fixed drive without serial number or label
  append(volume, 0x11, 4);
  append(volume, 3, 4);
  append(volume, 0, 4);
  // The label offset, 16, points at the single zero byte pushed next, an empty label; together
  // they make the 0x11 bytes declared first.
  append(volume, 0x10, 4);
  volume.push_back(0);
  std::vector<std::uint8_t> block(header, 0);
  std::size_t volume_at = block.size();
  block.insert(block.end(), volume.begin(), volume.end());
  std::size_t path_at = block.size();
  // The code-page form; characters beyond ASCII stand as '?' there and in full in the Unicode form.
  for (char c : path) block.push_back(static_cast<unsigned char>(c) < 0x80 ? std::uint8_t(c) : std::uint8_t('?'));
  block.push_back(0);
  std::size_t suffix_at = block.size();
  block.push_back(0);
  put(block, 4, header, 4);
  put(block, 8, kVolumeAndLocalPath, 4);
  put(block, 12, volume_at, 4);
  put(block, 16, path_at, 4);
  put(block, 24, suffix_at, 4);
  if (unicode) {
    put(block, 28, block.size(), 4);
    append_utf16(block, utf16_from_utf8(path));
    append(block, 0, 2);
    put(block, 32, block.size(), 4);
    append(block, 0, 2);
  }
  // Filled in last, when every part has been added.
  put(block, 0, block.size(), 4);
  return block;
}

}  // namespace

std::optional<ShellLinkFields> parse_shell_link(std::span<const std::uint8_t> bytes) {
  Reader file(bytes);
  if (file.u32(0) != kHeaderSize || !file.has(0, kHeaderSize)) return std::nullopt;
  auto link_class = file.slice(4, 16);
  if (!std::equal(link_class.begin(), link_class.end(), kLinkClassBytes.begin())) return std::nullopt;
  ShellLinkFields fields;
  std::uint32_t flags = file.u32(kFlagsAt);
  fields.file_attributes = file.u32(kAttributesAt);
  fields.creation_time = file.number(kCreationAt, 8);
  fields.access_time = file.number(kAccessAt, 8);
  fields.write_time = file.number(kWriteAt, 8);
  fields.file_size = file.u32(kSizeAt);
  fields.icon_index = std::int32_t(file.u32(kIconIndexAt));
  fields.show_command = file.u32(kShowAt);
  fields.hot_key = file.u16(kHotKeyAt);
  std::size_t at = kHeaderSize;
  // The list is a 16-bit length and that many bytes, stepped over unread.
  if (flags & kHasIdList) at += 2 + std::size_t(file.u16(at));
  if (flags & kHasLinkInfo) {
    std::uint32_t size = file.u32(at);
    if (size < kShortInfoHeader) return std::nullopt;
    // A reader of its own keeps the block's offsets from reaching into the strings behind it. Its
    // failures are separate too, so both readers are tested.
    Reader info(file.slice(at, size));
    if (!file.ok()) return std::nullopt;
    fields.local_path = link_info_path(info);
    if (!info.ok()) return std::nullopt;
    at += size;
  }
  // The order matters: `at` moves through the strings in this sequence.
  const std::pair<std::uint32_t, std::string*> strings[] = {
      {kHasName, &fields.description},          {kHasRelativePath, &fields.relative_path},
      {kHasWorkingDir, &fields.working_folder}, {kHasArguments, &fields.arguments},
      {kHasIconLocation, &fields.icon_path},
  };
  bool unicode = (flags & kIsUnicode) != 0;
  for (const auto& [flag, text] : strings) {
    if (!(flags & flag)) continue;
    // The count is in characters, with no terminator. A Unicode "abc" has count 3 and 6 bytes, so
    // `at` moves on by 8.
    std::size_t count = file.u16(at);
    auto data = file.slice(at + 2, unicode ? 2 * count : count);
    if (!file.ok()) return std::nullopt;
    *text = unicode ? utf8_from_utf16le(data.data(), count) : ansi_text(data);
    at += 2 + data.size();
  }
  // Catches a failed read that no string check followed, such as an item list length missing at
  // the end of the data.
  if (!file.ok()) return std::nullopt;
  return fields;
}

std::vector<std::uint8_t> write_shell_link(const ShellLinkFields& fields) {
  std::vector<std::uint8_t> out(kHeaderSize, 0);
  put(out, 0, kHeaderSize, 4);
  std::copy(kLinkClassBytes.begin(), kLinkClassBytes.end(), out.begin() + 4);
  std::uint32_t flags = kIsUnicode;
  if (!fields.local_path.empty()) flags |= kHasLinkInfo;
  const std::pair<std::uint32_t, const std::string*> strings[] = {
      {kHasName, &fields.description},          {kHasRelativePath, &fields.relative_path},
      {kHasWorkingDir, &fields.working_folder}, {kHasArguments, &fields.arguments},
      {kHasIconLocation, &fields.icon_path},
  };
  // An empty text gets no flag and is left out, so it reads back as empty.
  for (const auto& [flag, text] : strings)
    if (!text->empty()) flags |= flag;
  put(out, kFlagsAt, flags, 4);
  put(out, kAttributesAt, fields.file_attributes, 4);
  put(out, kCreationAt, fields.creation_time, 8);
  put(out, kAccessAt, fields.access_time, 8);
  put(out, kWriteAt, fields.write_time, 8);
  put(out, kSizeAt, fields.file_size, 4);
  put(out, kIconIndexAt, std::uint32_t(fields.icon_index), 4);
  put(out, kShowAt, fields.show_command, 4);
  put(out, kHotKeyAt, fields.hot_key, 2);
  if (flags & kHasLinkInfo) {
    auto info = link_info_block(fields.local_path);
    out.insert(out.end(), info.begin(), info.end());
  }
  for (const auto& [flag, text] : strings) {
    if (!(flags & flag)) continue;
    std::u16string wide = utf16_from_utf8(*text);
    // The count field has 16 bits; a longer text would be written whole with a count that does not
    // match it.
    if (wide.size() > 0xFFFF) wide.resize(0xFFFF);
    append(out, wide.size(), 2);
    append_utf16(out, wide);
  }
  append(out, 0, 4);  // the terminal extra-data block
  return out;
}

}  // namespace norv::platform
