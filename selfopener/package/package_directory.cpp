/*
 * Finds the directory through the offset in the file's last four bytes and turns it into entries
 * with absolute data positions. ReadPackageDirectory loads the stretch that offset marks and hands
 * it to ParsePackageDirectory, which walks it once, front to back, through a ByteReader. The
 * result is built in a local and handed over only after the last check, so a refused package
 * leaves the caller an empty directory.
 */
#include "package/package_directory.h"

#include <cstring>

#include "package/entry_name.h"

namespace selfopener {

namespace {

constexpr std::size_t kHeaderBytes = 16;   // magic, data start, creation time, entry count
// 26 bytes before the name and 12 after it; this must change together with the fields read in the
// entry loop.
constexpr std::size_t kEntryBytes = 38;    // every entry's fields without its name
constexpr std::size_t kTrailerBytes = 4;   // the offset that leads back to the header

// A getter takes its whole field or fails without moving. at_ therefore never passes the end, and
// the unsigned subtractions cannot wrap.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  template <typename T>
  bool get(T* value) {
    if (bytes_.size() - at_ < sizeof(T)) return false;
    std::memcpy(value, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  bool get_text(std::size_t length, std::string* text) {
    if (bytes_.size() - at_ < length) return false;
    text->assign(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return true;
  }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// ReadFile succeeds even when the file ends early, so a short read is turned into a failure with
// an error set for the caller to report.
bool read_at(HANDLE file, std::int64_t position, void* buffer, DWORD bytes) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) return false;
  DWORD read = 0;
  if (!ReadFile(file, buffer, bytes, &read, nullptr)) return false;
  if (read != bytes) {
    SetLastError(ERROR_HANDLE_EOF);
    return false;
  }
  return true;
}

}  // namespace

bool ParsePackageDirectory(std::span<const std::uint8_t> bytes, std::int64_t file_length,
                           std::int64_t directory_position, PackageDirectory* directory) {
  *directory = {};
  ByteReader reader(bytes);
  char magic[4];
  std::int32_t data_start = 0;
  std::uint32_t created = 0;
  std::uint32_t count = 0;
  if (!reader.get(&magic) || std::memcmp(magic, "NZIP", 4) != 0) return false;
  if (!reader.get(&data_start) || !reader.get(&created) || !reader.get(&count)) return false;
  // The stub ends where the data starts: data lies between there and the directory.
  const std::int64_t stub_end = file_length + data_start;
  if (data_start >= 0 || stub_end < 0 || stub_end > directory_position) return false;
  // Dividing avoids a product that could overflow, and bounds the reserve below: with 100 bytes
  // left, at most 2 entries are believed.
  if (count == 0 || count > reader.left() / kEntryBytes) return false;
  PackageDirectory read;
  read.entries.reserve(count);
  bool has_show = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    DirectoryEntry entry;
    std::int32_t data_offset = 0;
    std::uint64_t time = 0;
    std::uint64_t version = 0;
    std::uint16_t name_length = 0;
    std::string name;
    // The order is the file's own, and the name's length must be read before its text. version is
    // read only to step past it.
    if (!reader.get(&entry.flags) || !reader.get(&data_offset) || !reader.get(&time) || !reader.get(&version) ||
        !reader.get(&name_length) || !reader.get_text(name_length, &name) || !reader.get(&entry.size) ||
        !reader.get(&entry.compressed_size) || !reader.get(&entry.checksum))
      return false;
    const auto checked = CheckEntryName(name);
    if (!checked) return false;
    entry.name = *checked;
    entry.time.dwLowDateTime = static_cast<DWORD>(time);
    entry.time.dwHighDateTime = static_cast<DWORD>(time >> 32);
    // Offsets are negative distances from the file's end: in a file of 100000 bytes, -60000 means
    // position 40000.
    entry.data_position = file_length + data_offset;
    // A zlib stream has at least its header and checksum; its data must lie before the directory.
    if (data_offset >= 0 || entry.data_position < stub_end || entry.compressed_size < 8 ||
        entry.data_position + std::int64_t{entry.compressed_size} > directory_position)
      return false;
    // Multiplied in 64 bits so that a large compressed size cannot wrap; 8 compressed bytes may
    // claim at most 8256.
    if (entry.size > std::uint64_t{entry.compressed_size} * kLargestInflateRatio) return false;
    if (entry.is_show()) {
      if (has_show) return false;  // two show files would be one target
      has_show = true;
    }
    // Installer files are compared only with each other, since they unpack to a folder of their
    // own.
    for (const auto& earlier : read.entries)
      if (earlier.is_installer() == entry.is_installer() && SameNameIgnoringCase(earlier.name, entry.name))
        return false;
    read.total_size += entry.size;
    read.carries_player = read.carries_player || entry.is_installer();
    read.entries.push_back(std::move(entry));
  }
  if (reader.left() != 0) return false;
  read.data_end = directory_position;
  *directory = std::move(read);
  return true;
}

int ReadPackageDirectory(HANDLE package, PackageDirectory* directory) {
  *directory = {};
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(package, &length)) return kMessageScanning;
  if (length.QuadPart < std::int64_t(kHeaderBytes + kTrailerBytes)) return kMessageReadingList;
  std::int32_t back = 0;
  if (!read_at(package, length.QuadPart - kTrailerBytes, &back, sizeof back)) return kMessageScanning;
  const std::int64_t position = length.QuadPart + back;
  // An offset of -1004 gives a span of 1000, ending just before the trailer. It is widened before
  // the negation because the lowest 32-bit value has no positive counterpart. The limit checked
  // next also keeps the allocation and the DWORD cast below in range.
  const std::int64_t span = -std::int64_t{back} - std::int64_t{kTrailerBytes};
  if (back >= 0 || position < 0 || span < std::int64_t(kHeaderBytes) || span > kLargestDirectory)
    return kMessageReadingList;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(span));
  if (!read_at(package, position, bytes.data(), static_cast<DWORD>(bytes.size()))) return kMessageScanning;
  return ParsePackageDirectory(bytes, length.QuadPart, position, directory) ? kMessageNone : kMessageReadingList;
}

}  // namespace selfopener
