// The install container's reader: header, directory, the aligned read buffer and Find.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/ascii.h"
#include "setup/debug_log.h"
#include "setup/install_container.h"
#include "win/crt.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/memory.h"

namespace setup {

namespace {

// The read buffer holds this many clusters of the container's drive.
constexpr std::size_t kBufferClusters = 40;

// The text of a fixed 260-byte name field, or nullopt when it has no NUL.
std::optional<std::string_view> FieldText(const char (&field)[kTrnNameBytes]) {
  // The search is bounded by the field, because a damaged record may lack the NUL and a plain
  // string read would run on into the next field.
  const void* end = std::memchr(field, '\0', kTrnNameBytes);
  if (end == nullptr) return std::nullopt;
  return std::string_view(field, std::size_t(static_cast<const char*>(end) - field));
}

// With one of these tags Find compares the name only. A single space counts as such a tag, but an
// empty string does not and has to match exactly.
bool IsSystemFolderTag(std::string_view tag) {
  if (tag == " ") return true;
  for (std::string_view macro : {"SYSTEMDIR", "FONTDIR", "DRIVERDIR", "WINDOWSDIR"})
    if (EqualsNoCase(tag, macro)) return true;
  return false;
}

}  // namespace

// Page-aligned memory (so also sector-aligned), as unbuffered reads need.
struct InstallContainerReader::Buffer {
  // A failed VirtualAlloc leaves `bytes` null instead of throwing, so whoever creates a Buffer has
  // to test it.
  explicit Buffer(std::size_t size)
      : bytes(static_cast<std::uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {}
  ~Buffer() {
    if (bytes != nullptr) VirtualFree(bytes, 0, MEM_RELEASE);
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  std::uint8_t* bytes;
};

// Constructor and destructor are defined after Buffer, because destroying `buffer_` needs the
// complete type.
InstallContainerReader::InstallContainerReader() = default;

InstallContainerReader::~InstallContainerReader() { Close(); }

// Chooses the read mode from the path. Without a drive letter, as in a UNC or relative path, there
// is no drive root to ask for a sector size, so reads go through the system cache and need no
// buffer here.
bool InstallContainerReader::ComputeBufferSize(const std::string& path) {
  char drive[_MAX_DRIVE] = {};
  _splitpath(path.c_str(), drive, nullptr, nullptr, nullptr);
  buffered_mode_ = drive[0] == '\0';
  if (buffered_mode_) return true;
  const std::string root = std::string(drive) + "\\";
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, total_clusters = 0;
  if (!GetDiskFreeSpaceA(root.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters, &total_clusters) ||
      bytes_per_sector == 0 || sectors_per_cluster == 0)
    return false;
  // A whole number of clusters is also a whole number of sectors, as unbuffered reads require: 512
  // bytes * 8 sectors * 40 clusters gives 163,840 bytes.
  const std::size_t size = std::size_t{bytes_per_sector} * sectors_per_cluster * kBufferClusters;
  if (!buffer_ || size != buffer_size_) {
    buffer_ = std::make_unique<Buffer>(size);
    if (buffer_->bytes == nullptr) {
      // Dropping the empty Buffer makes the next Open allocate again, even if `buffer_size_` still
      // holds a matching older size.
      buffer_.reset();
      return false;
    }
    buffer_size_ = size;
  }
  sector_size_ = bytes_per_sector;
  return true;
}

// Leaves the reader either fully open with its directory loaded, or closed. The mode must be known
// before CreateFileA, since it decides the flags.
HRESULT InstallContainerReader::Open(const std::string& path) {
  Close();
  path_ = path;
  if (!ComputeBufferSize(path)) return E_FAIL;
  const DWORD flags = buffered_mode_ ? FILE_ATTRIBUTE_NORMAL : FILE_FLAG_NO_BUFFERING;
  file_.reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file_.valid()) return E_FAIL;
  buffer_start_ = -1;
  buffer_valid_ = 0;
  cursor_ = 0;
  std::uint8_t header[sizeof(TrnHeader)];
  DWORD got = 0;
  if (!Read(header, sizeof header, &got, 0)) {
    DebugLogF("ERROR: got EOF in  %s %d", __FILE__, __LINE__);
    Close();
    return E_FAIL;
  }
  header_ = RecordFromBytes<TrnHeader>(header);
  ReadDirectory();
  return S_OK;
}

// The directory has no count: records are read from its offset until a full one can no longer be
// had, so it must be the last thing in the container.
void InstallContainerReader::ReadDirectory() {
  LARGE_INTEGER size{};
  // If the size cannot be read it counts as 0, and then every entry that has data or a nonzero
  // offset gets `compressed` cleared below.
  const std::uint64_t file_size = GetFileSizeEx(file_.get(), &size) ? std::uint64_t(size.QuadPart) : 0;
  directory_crc_ = std::uint32_t(crc32(0, Z_NULL, 0));
  std::int64_t offset = header_.directory_offset;
  std::uint8_t record[sizeof(TrnEntry)];
  DWORD got = 0;
  while (Read(record, sizeof record, &got, offset)) {
    // Only the first record is addressed; -1 lets each later Read go on where the last one ended.
    offset = -1;
    // The CRC covers the raw record before any check, so entries left out below still count in it.
    directory_crc_ = std::uint32_t(crc32(directory_crc_, record, sizeof record));
    TrnEntry entry = RecordFromBytes<TrnEntry>(record);
    // A name or tag without its NUL cannot be matched or trusted: the entry is left out.
    if (!FieldText(entry.name) || !FieldText(entry.tag)) continue;
    // The sum is taken in 64 bits so that it cannot wrap: 0xFFFFFF00 + 0x200 is 0x100000100, not
    // 0x100. The entry stays findable, with `compressed` cleared as the mark that its data runs
    // past the end.
    if (std::uint64_t{entry.data_offset} + entry.compressed_size > file_size) entry.compressed = 0;
    directory_.Append(entry);
  }
  // Reaching the end of the file is how the loop normally stops, so this line is logged for intact
  // containers too.
  DebugLogF("ERROR: got EOF in %s %d", __FILE__, __LINE__);
}

HRESULT InstallContainerReader::Reopen() {
  // The copy keeps Open's argument apart from `path_`, which Open assigns.
  const std::string path = path_;
  return Open(path);
}

// Keeps `path_` for Reopen, and `buffer_` so that the next Open can use it again if the size is
// the same.
void InstallContainerReader::Close() {
  file_.close();
  directory_.Clear();
  header_ = {};
  buffer_start_ = -1;
  buffer_valid_ = 0;
}

// `aligned_offset` must be a multiple of the sector size. The buffer is marked empty first, so a
// failed seek or read cannot leave old bytes that pass for current ones. Near the end of the file
// fewer bytes arrive, and `buffer_valid_` records how many.
bool InstallContainerReader::Fill(std::int64_t aligned_offset) {
  buffer_start_ = -1;
  buffer_valid_ = 0;
  LARGE_INTEGER to{};
  to.QuadPart = aligned_offset;
  if (!SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN)) return false;
  DWORD got = 0;
  if (!ReadFile(file_.get(), buffer_->bytes, DWORD(buffer_size_), &got, nullptr)) return false;
  buffer_start_ = aligned_offset;
  buffer_valid_ = got;
  return true;
}

// Succeeds only when all `count` bytes were read; an `offset` of -1 continues after the previous
// read. On failure part of `buffer` may already be overwritten and the position moved, so a caller
// should pass an offset again.
BOOL InstallContainerReader::Read(void* buffer, DWORD count, DWORD* bytes_read, std::int64_t offset) {
  if (bytes_read) *bytes_read = 0;
  if (!file_.valid()) return FALSE;
  if (buffered_mode_) {
    if (offset != -1) {
      LARGE_INTEGER to{};
      to.QuadPart = offset;
      if (!SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN)) return FALSE;
    }
    DWORD got = 0;
    const BOOL ok = ReadFile(file_.get(), buffer, count, &got, nullptr);
    if (bytes_read) *bytes_read = got;
    return ok && got == count;
  }
  if (offset != -1) cursor_ = offset;
  auto* out = static_cast<std::uint8_t*>(buffer);
  DWORD wanted = count;
  while (wanted > 0) {
    const std::int64_t end = buffer_start_ + std::int64_t(buffer_valid_);
    if (buffer_start_ < 0 || cursor_ < buffer_start_ || cursor_ >= end) {
      // Rounds down to a sector start: with 512-byte sectors, cursor 1300 gives 1024, and the copy
      // then begins at byte 276 of the buffer.
      const std::int64_t aligned = cursor_ - cursor_ % std::int64_t(sector_size_);
      // A Fill that succeeds but still ends at or before the cursor means the end of the file;
      // without this test the loop would never finish.
      if (!Fill(aligned) || cursor_ >= buffer_start_ + std::int64_t(buffer_valid_)) return FALSE;
    }
    const std::size_t at = std::size_t(cursor_ - buffer_start_);
    // A request that crosses the end of the buffer is served in parts, with a Fill between them.
    const std::size_t take = std::min<std::size_t>(wanted, buffer_valid_ - at);
    std::memcpy(out, buffer_->bytes + at, take);
    out += take;
    wanted -= DWORD(take);
    cursor_ += std::int64_t(take);
  }
  if (bytes_read) *bytes_read = count;
  return TRUE;
}

// Returns 1 and copies the first match in directory order, or returns 0 and leaves `entry`
// untouched. A null `tag` matches any tag.
int InstallContainerReader::Find(const char* name, const char* tag, TrnEntry& entry) {
  if (name == nullptr) return 0;
  const bool any_tag = tag == nullptr || IsSystemFolderTag(tag);
  for (const TrnEntry& candidate : directory_) {
    // FieldText can be dereferenced unchecked, because ReadDirectory admits no entry whose name or
    // tag lacks a NUL.
    if (!EqualsNoCase(*FieldText(candidate.name), name)) continue;
    if (!any_tag && !EqualsNoCase(*FieldText(candidate.tag), tag)) continue;
    entry = candidate;
    // Only the buffered mode is positioned at the data here. SmallBufUncomp passes the data offset
    // to its first Read, so it works in both modes.
    if (buffered_mode_) {
      LARGE_INTEGER to{};
      to.QuadPart = candidate.data_offset;
      SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN);
    }
    return 1;
  }
  return 0;
}

}  // namespace setup
