/*
 * Moves raw frames between a FotrixRawFrame store, a memory block and a file. Writing puts a
 * header first and then each line's planes in turn. Loading checks the header by itself, lets the
 * caller's apply callback fit the store to it, and only then compares the two and copies the
 * lines. The store is marked complete last, once the lines are in.
 */
#include "frame/raw_frame_io.h"

#include <bit>
#include <cstring>
#include <string>

#include "norv/owned_handle.h"
#include "norv/temporary_file.h"
#include "win/file.h"

namespace fotrixp {
namespace {

static_assert(std::endian::native == std::endian::little, "raw frame headers are kept as little-endian records");

constexpr char kMagic[4] = {'F', 'U', 'D', 'S'};
constexpr char kStandard[4] = {'P', 'A', 'L', ' '};

int planes_of(std::uint32_t snap_mode) { return snap_mode == 3 ? 3 : 2; }

// Copies the store's frame fields from a header that was checked and applied.
void take_header_fields(FotrixRawFrame& store, const FotrixRawHeader& header) {
  store.negative = header.negative != 0;
  store.level_median = header.level_median;
  store.level_high = header.level_high;
  store.level_low = header.level_low;
  store.passes = header.passes;
}

// Whole reads and writes on a file the layer's holder closes.
class File {
 public:
  explicit File(HANDLE handle) : handle_(handle) {}
  bool open() const { return handle_.valid(); }
  HANDLE get() const { return handle_.get(); }
  bool write(const void* bytes, DWORD count) const {
    DWORD written = 0;
    return WriteFile(handle_.get(), bytes, count, &written, nullptr) && written == count;
  }
  // ReadFile reports success with fewer bytes at the end of a file, so the count is compared to
  // turn a truncated file into a failure.
  bool read(void* bytes, DWORD count) const {
    DWORD got = 0;
    return ReadFile(handle_.get(), bytes, count, &got, nullptr) && got == count;
  }
  void close() { handle_.close(); }

 private:
  norv::OwnedHandle handle_;
};

}  // namespace

FotrixRawHeader MakeRawHeader(const FotrixRawFrame& store, std::uint32_t snap_mode, bool negative,
                              std::uint8_t passes) {
  FotrixRawHeader header{};
  std::memcpy(header.magic, kMagic, 4);
  std::memcpy(header.standard, kStandard, 4);
  header.line_length = kFotrixLineLength;
  header.line_count = std::uint16_t(store.line_count());
  // The planes follow the header without padding: 280 lines of two planes give 32 + 280 x 2 x 914
  // = 511,872 bytes.
  header.total_size =
      std::uint32_t(sizeof(FotrixRawHeader) + std::size_t(store.line_count()) * store.planes() * kFotrixLineLength);
  header.level_median = store.level_median;
  header.level_high = store.level_high;
  header.level_low = store.level_low;
  header.snap_mode = snap_mode;
  header.negative = negative ? 1 : 0;
  header.passes = passes;
  return header;
}

bool CheckRawHeader(const FotrixRawHeader& header, std::size_t available) {
  if (header.total_size == 0 || std::memcmp(header.magic, kMagic, 4) != 0 ||
      std::memcmp(header.standard, kStandard, 4) != 0 || header.snap_mode > 3 || header.line_length == 0 ||
      header.line_length > kFotrixLineLength)
    return false;
  // With the length held to 914 and the planes to 3, even 65,535 lines come to 179,697,002 bytes,
  // so the sum cannot overflow a 32-bit size_t. A line count of 0 passes with a total of 32.
  const std::size_t expected = sizeof(FotrixRawHeader) +
                               std::size_t(header.line_count) * planes_of(header.snap_mode) * header.line_length;
  return header.total_size == expected && expected <= available;
}

void WriteRawBlock(const FotrixRawFrame& store, const FotrixRawHeader& header, std::span<BYTE> out) {
  std::memcpy(out.data(), &header, sizeof header);
  BYTE* line = out.data() + sizeof header;
  for (int i = 0; i < store.line_count(); ++i) {
    std::memcpy(line, store.plane_a(i), kFotrixLineLength);
    std::memcpy(line + kFotrixLineLength, store.plane_b(i), kFotrixLineLength);
    line += 2 * kFotrixLineLength;
    if (store.has_plane_c()) {
      std::memcpy(line, store.plane_c(i), kFotrixLineLength);
      line += kFotrixLineLength;
    }
  }
}

bool LoadRawBlock(FotrixRawFrame& store, std::span<const BYTE> block, const ApplyRawHeader& apply) {
  FotrixRawHeader header;
  if (block.size() < sizeof header) return false;
  // Copied out because the block need not be aligned for the header's fields.
  std::memcpy(&header, block.data(), sizeof header);
  if (!CheckRawHeader(header, block.size()) || !apply(header)) return false;
  // Tested after apply, which may change the store's mode and size. Fewer lines than the store
  // holds are accepted, and the store's remaining lines keep their contents.
  if (header.line_count > store.line_count() || store.snap_mode() != int(header.snap_mode)) return false;
  take_header_fields(store, header);
  // Lines are packed at the header's own length: at 900 bytes in a two-plane mode, plane B starts
  // at 900 and the next line at 1,800. Bytes past that length in the store's line stay as they
  // were.
  const std::size_t length = header.line_length;
  const BYTE* line = block.data() + sizeof header;
  for (int i = 0; i < header.line_count; ++i) {
    std::memcpy(store.plane_a(i), line, length);
    std::memcpy(store.plane_b(i), line + length, length);
    line += 2 * length;
    if (header.snap_mode == 3) {
      std::memcpy(store.plane_c(i), line, length);
      line += length;
    }
  }
  store.complete = true;
  return true;
}

DWORD SaveRawFile(const FotrixRawFrame& store, const FotrixRawHeader& header, const char* path) {
  norv::TemporaryFile temporary(path, "ftx");
  if (temporary.name().empty()) return GetLastError();
  File file(CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr));
  bool written = file.open() && file.write(&header, sizeof header);
  for (int i = 0; written && i < store.line_count(); ++i) {
    written = file.write(store.plane_a(i), kFotrixLineLength) && file.write(store.plane_b(i), kFotrixLineLength) &&
              (!store.has_plane_c() || file.write(store.plane_c(i), kFotrixLineLength));
  }
  // Taken before close(), whose own system call could overwrite the thread's last error.
  DWORD error = written ? ERROR_SUCCESS : GetLastError();
  // The file was opened without sharing, so it has to be closed before it can be renamed over the
  // target.
  file.close();
  if (written && FAILED(temporary.replace(path))) {
    written = false;
    error = GetLastError();
  }
  if (written) return ERROR_SUCCESS;
  // A short write can fail without setting an error, and ERROR_SUCCESS here would tell the caller
  // that the file was saved.
  return error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
}

bool LoadRawFile(FotrixRawFrame& store, const char* path, const ApplyRawHeader& apply) {
  File file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.open()) return false;
  DWORD size_high = 0;
  const DWORD size = GetFileSize(file.get(), &size_high);
  FotrixRawHeader header;
  // Stricter than for a block, which may have spare bytes at its end: the file must be exactly as
  // long as its header says.
  if (size == INVALID_FILE_SIZE || size_high != 0 || !file.read(&header, sizeof header) ||
      !CheckRawHeader(header, size) || header.total_size != size)
    return false;
  if (!apply(header)) return false;
  if (header.line_count != store.line_count() || header.line_length != kFotrixLineLength ||
      store.snap_mode() != int(header.snap_mode))
    return false;
  take_header_fields(store, header);
  // Overrides the pass count just taken from the header, so a loaded file starts at 0 whatever it
  // holds.
  store.passes = 0;
  for (int i = 0; i < store.line_count(); ++i) {
    if (!file.read(store.plane_a(i), kFotrixLineLength) || !file.read(store.plane_b(i), kFotrixLineLength) ||
        (store.has_plane_c() && !file.read(store.plane_c(i), kFotrixLineLength)))
      return false;
  }
  store.complete = true;
  return true;
}

}  // namespace fotrixp
